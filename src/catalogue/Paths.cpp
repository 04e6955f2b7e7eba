// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The product's earlier name. Its folder sat where the support folder sits
// now; it is moved once, and only while the support folder does not exist,
// so data of the current name is never replaced.
void migrateFromOldName()
{
    const QString support = Paths::support();
    const QString old = QFileInfo(support).absolutePath() + QLatin1String("/Yestrovalinden");
    struct stat st;
    const QByteArray oldNative = QFile::encodeName(old);
    const QByteArray supportNative = QFile::encodeName(support);
    if (::lstat(oldNative.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    if (::lstat(supportNative.constData(), &st) == 0)
        return;
    // Both names share one parent, so this is a rename within one file
    // system. It must not replace a support folder that another process
    // created a moment ago; a failure leaves the old folder where it is.
    if (::renameat2(AT_FDCWD, oldNative.constData(), AT_FDCWD, supportNative.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EINVAL || errno == ENOSYS)
        (void)::rename(oldNative.constData(), supportNative.constData());
}

} // namespace

void Paths::ensure()
{
    migrateFromOldName();
    QDir().mkpath(archive());
    (void)::chmod(QFile::encodeName(support()).constData(), 0700);
}

QString Paths::home()
{
    return fixed().home;
}
QString Paths::support()
{
    return fixed().support;
}
QString Paths::archive()
{
    return support() + QLatin1String("/archivo");
}
QString Paths::orgFile()
{
    return support() + QLatin1String("/organizacion.json");
}
QString Paths::cacheFile()
{
    return support() + QLatin1String("/cache-v2.json");
}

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

bool Paths::usableToolRoot(const QString& root)
{
    const QByteArray path = QFile::encodeName(root);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    const auto resolved = [](const QByteArray& p) -> QByteArray {
        char* r = ::realpath(p.constData(), nullptr);
        if (!r)
            return {};
        QByteArray out(r);
        ::free(r);
        return out;
    };
    const QByteArray target = resolved(path);
    const QByteArray homeDir = resolved(QFile::encodeName(home()));
    if (target.isEmpty() || homeDir.isEmpty())
        return false;
    const auto within = [](const QByteArray& inner, const QByteArray& outer) {
        return inner == outer || outer == "/" || inner.startsWith(QByteArray(outer + '/'));
    };
    return !within(target, homeDir) && !within(homeDir, target);
}

QString Paths::withTilde(const QString& path)
{
    QString prefix = home();
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    if (prefix.isEmpty() || !path.startsWith(prefix))
        return path;
    if (path.size() == prefix.size())
        return QStringLiteral("~");
    if (path.at(prefix.size()) != u'/')
        return path;
    return u'~' + path.mid(prefix.size());
}

void Paths::resetForTesting()
{
    QMutexLocker lock(&fixedMutex());
    fixedSlot().reset();
}
