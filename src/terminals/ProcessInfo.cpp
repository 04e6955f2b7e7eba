// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/ProcessInfo.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Process group and session of `pid` from /proc/<pid>/stat (fields 5 and 6,
// after the parenthesised command name, which may itself hold blanks), and
// its state (field 3: Z for a zombie).
bool groupAndSession(const QString& pid, pid_t& pgrp, pid_t& session, char* state = nullptr)
{
    QFile file(QLatin1String("/proc/") + pid + QLatin1String("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // state ppid pgrp session ...
    if (fields.size() < 4)
        return false;
    bool ok1 = false, ok2 = false;
    pgrp = pid_t(fields.at(2).toLong(&ok1));
    session = pid_t(fields.at(3).toLong(&ok2));
    if (state)
        *state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    return ok1 && ok2;
}

QStringList processIds()
{
    QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ids.removeIf([](const QString& e) { return e.isEmpty() || !e.at(0).isDigit(); });
    return ids;
}

} // namespace

std::optional<QString> ProcessInfo::currentFolder(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/cwd").arg(pid));
    char buffer[4096];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return std::nullopt;
    const QString path = QString::fromUtf8(buffer, n);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool ProcessInfo::groupInSession(pid_t pgid, pid_t sid)
{
    if (pgid < 2 || sid < 2)
        return false;
    // Usually the group's leader still lives: ask the kernel directly.
    const pid_t leaderGroup = ::getpgid(pgid);
    if (leaderGroup == pgid)
        return ::getsid(pgid) == sid;
    // Otherwise any member tells: all members of a group share its session.
    for (const QString& entry : processIds()) {
        pid_t pgrp = 0, session = 0;
        if (groupAndSession(entry, pgrp, session) && pgrp == pgid)
            return session == sid;
    }
    return false;
}

bool ProcessInfo::groupAlive(pid_t pgid, pid_t sid)
{
    if (pgid < 2 || sid < 2)
        return false;
    auto lives = [pgid, sid](const QString& pid) {
        pid_t pgrp = 0, session = 0;
        char state = '?';
        return groupAndSession(pid, pgrp, session, &state) && pgrp == pgid && session == sid && state != 'Z';
    };
    // Usually the leader tells; else any other member.
    if (lives(QString::number(pgid)))
        return true;
    const QStringList ids = processIds();
    return std::any_of(ids.cbegin(), ids.cend(), lives);
}
