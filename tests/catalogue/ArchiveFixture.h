// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "Sandbox.h"

// Helpers of the archive tests: a tool home copied from tests/data, and
// modification times read and set to the nanosecond.
namespace ArchiveFixture {

inline QString data(const QString& rel)
{
    return QStringLiteral(QV_TEST_DATA "/catalogue/archive/") + rel;
}

// Copies the files below `from` into `to`, keeping relative paths.
inline void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        writeFile(to + u'/' + QDir(from).relativeFilePath(file), readFile(file));
    }
}

// The sandbox home filled with the fixture's .claude and .codex folders.
inline void installTools()
{
    copyTree(data(QStringLiteral("tools")), Sandbox::current().home());
}

inline timespec mtimeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

inline void setMtime(const QString& path, timespec t)
{
    const timespec times[2] = {{0, UTIME_OMIT}, t};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

inline timespec shifted(timespec t, double seconds)
{
    const long long ns =
        static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec + static_cast<long long>(seconds * 1e9);
    return timespec{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
}

inline bool sameTime(timespec a, timespec b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every file below `root`, relative to it, sorted.
inline QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace ArchiveFixture
