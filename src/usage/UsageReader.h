// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include "usage/UsageLimit.h"
#include "usage/UsageRecord.h"
#include "usage/UsageSnapshot.h"

// Turns the tools' log folders into one snapshot: every reply of the last
// 30 local days, counted once however many files repeat it, and the current
// Codex rate-limit windows. Every call walks both folders but parses only
// the files whose size or modification time changed since the previous
// call; the others come from a cache that lives as long as the reader.
//
// Calls are served one at a time (a second caller waits for the first), so
// the usage store runs read() on a worker thread and any thread may call it.
class UsageReader final
{
public:
    UsageReader();
    Q_DISABLE_COPY_MOVE(UsageReader)

    // `claudeRoot`: the Claude tool's folder with "projects" appended;
    // `codexRoot`: the Codex tool's folder with "sessions" appended. The
    // snapshot has records, codexLimits and updated (= now) set; its
    // claudeLimits are empty. Never fails: what cannot be read is left out.
    UsageSnapshot read(const QString& claudeRoot, const QString& codexRoot, const QDateTime& now);

    // How many files the last read() parsed (the others came from the cache).
    int lastParsed() const;
    // How many files the cache holds.
    int cachedFiles() const;

private:
    struct Cached
    {
        qint64 size = 0;
        qint64 mtimeNs = 0;         // content modification time, nanoseconds since 1970
        QList<UsageRecord> records; // everything the parser gave, before any date filter
        QList<UsageLimit> limits;   // Codex readings; always empty for Claude files
    };

    mutable QMutex m_mutex;
    QHash<QString, Cached> m_cache;
    int m_lastParsed = 0;
};
