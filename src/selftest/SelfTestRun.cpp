// SPDX-License-Identifier: GPL-3.0-or-later
#include "SelfTestRun.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "base/FileIO.h"
#include "base/Spawn.h"

void SelfTestRun::check(const QString& name, bool passed, const QString& detail) const
{
    const QString mark = passed ? QStringLiteral("✅") : QStringLiteral("❌");
    if (sink)
        sink(mark + QLatin1Char(' ') + name + QLatin1Char(' ') + detail + QLatin1Char('\n'));
}

void SelfTestRun::report(const QString& line) const
{
    if (sink)
        sink(line + QLatin1Char('\n'));
}

QString SelfTestRun::tempPath(const QString& prefix)
{
    return QDir::tempPath() + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void SelfTestRun::makeFolder(const QString& path)
{
    QDir().mkpath(path);
}

QString SelfTestRun::sh(const QString& command)
{
    Spawn::Options options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), command};
    options.output = Spawn::Output::Merged;
    options.timeoutMs = 120000;
    const Spawn::Outcome outcome = Spawn::run(options);
    if (!outcome.started)
        return {};
    return QString::fromUtf8(outcome.output);
}

bool SelfTestRun::exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void SelfTestRun::write(const QString& text, const QString& path, bool exec)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!FileIO::saveAtomically(path, text.toUtf8()).ok())
        return;
    if (exec)
        ::chmod(QFile::encodeName(path).constData(), 0755);
}

void SelfTestRun::writeBytes(const QByteArray& data, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    (void)FileIO::saveAtomically(path, data);
}

QByteArray SelfTestRun::readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int SelfTestRun::permissions(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return int(st.st_mode & 07777);
}

void SelfTestRun::append(const QString& text, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(text.toUtf8());
    file.close();
}

void SelfTestRun::removeFolder(const QString& path)
{
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}
