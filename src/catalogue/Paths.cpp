// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include "catalogue/Access.h"

namespace {

struct Fixed
{
    QString home;
    QString support;
};

QMutex& fixedMutex()
{
    static QMutex m;
    return m;
}

std::optional<Fixed>& fixedSlot()
{
    static std::optional<Fixed> f;
    return f;
}

QString cleanAbsolute(const QString& path)
{
    if (path.isEmpty())
        return QDir::currentPath();
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString computeHome()
{
    if (qEnvironmentVariableIsSet("QUORVANTEL_HOME"))
        return cleanAbsolute(qEnvironmentVariable("QUORVANTEL_HOME"));
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return cleanAbsolute(QString::fromLocal8Bit(pw->pw_dir));
    return cleanAbsolute(QDir::homePath());
}

QString computeSupport()
{
    if (qEnvironmentVariableIsSet("QUORVANTEL_SUPPORT"))
        return cleanAbsolute(qEnvironmentVariable("QUORVANTEL_SUPPORT"));
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QLatin1String("/.local/share");
    return QDir::cleanPath(data) + QLatin1String("/Quorvantel AI");
}

Fixed fixed()
{
    QMutexLocker lock(&fixedMutex());
    auto& slot = fixedSlot();
    if (!slot)
        slot = Fixed{computeHome(), computeSupport()};
    return *slot;
}

} // namespace

QString Paths::home() { return fixed().home; }
QString Paths::support() { return fixed().support; }
QString Paths::archive() { return support() + QLatin1String("/archivo"); }
QString Paths::orgFile() { return support() + QLatin1String("/organizacion.json"); }
QString Paths::cacheFile() { return support() + QLatin1String("/cache-v2.json"); }

QString Paths::claudeDir()
{
    if (const auto granted = Access::root(Folder::claude))
        return *granted;
    return home() + QLatin1String("/.claude");
}

QString Paths::codexDir()
{
    if (const auto granted = Access::root(Folder::codex))
        return *granted;
    return home() + QLatin1String("/.codex");
}

void Paths::resetForTesting()
{
    QMutexLocker lock(&fixedMutex());
    fixedSlot().reset();
}
