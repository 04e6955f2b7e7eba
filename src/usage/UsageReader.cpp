// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsageReader.h"

#include <algorithm>

#include <sys/stat.h>

#include <QFile>
#include <QMap>
#include <QSet>

#include "base/Parallel.h"
#include "catalogue/DirWalk.h"
#include "usage/UsageParser.h"

namespace {

struct Item
{
    QString path;
    bool codex = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool cached = false; // the cache entry still matches
};

qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec);
}

// Every log file below `root` modified since `from`, in walk order. A root
// that is missing or not a folder gives nothing.
void collect(const QString& root, bool codex, qint64 fromNs, QList<Item>& out)
{
    const QByteArray nativeRoot = QFile::encodeName(root);
    struct stat st;
    if (::stat(nativeRoot.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    DirWalk::walkFiles(nativeRoot, [&](const QByteArray& relPath, DirWalk::Kind kind) {
        if (kind != DirWalk::Kind::file || !relPath.endsWith(".jsonl"))
            return;
        const QByteArray full = nativeRoot + '/' + relPath;
        struct stat fst;
        if (::stat(full.constData(), &fst) != 0 || !S_ISREG(fst.st_mode))
            return; // no size or date to go by
        const qint64 mtime = nanoseconds(fst.st_mtim);
        if (mtime < fromNs)
            return; // an old conversation costs only its directory entry
        out.append({QFile::decodeName(full), codex, qint64(fst.st_size), mtime, false});
    });
}

} // namespace

UsageReader::UsageReader() = default;

int UsageReader::lastParsed() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastParsed;
}

int UsageReader::cachedFiles() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_cache.size());
}

UsageSnapshot UsageReader::read(const QString& claudeRoot, const QString& codexRoot, const QDateTime& now)
{
    QMutexLocker lock(&m_mutex);
    const QDateTime from = UsageSnapshot::start(30, now);
    const qint64 fromNs = from.toMSecsSinceEpoch() * 1000000LL;

    QList<Item> items;
    collect(claudeRoot, false, fromNs, items);
    collect(codexRoot, true, fromNs, items);

    // Parse what changed, several files at a time; merge afterwards in walk
    // order, so the result is the same as one file after the other.
    QList<qsizetype> stale;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        const auto it = m_cache.constFind(item.path);
        item.cached = it != m_cache.cend() && it->size == item.size && it->mtimeNs == item.mtimeNs;
        if (!item.cached)
            stale.append(i);
    }
    QList<Cached> parsed(stale.size());
    Parallel::forEach(stale.size(), [&](qsizetype k) {
        const Item& item = items[stale[k]];
        Cached& entry = parsed[k];
        entry.size = item.size;
        entry.mtimeNs = item.mtimeNs;
        if (item.codex) {
            UsageParser::CodexUsage usage = UsageParser::codex(item.path);
            entry.records = std::move(usage.records);
            entry.limits = std::move(usage.limits);
        } else {
            entry.records = UsageParser::claude(item.path);
        }
    });
    for (qsizetype k = 0; k < stale.size(); ++k)
        m_cache.insert(items[stale[k]].path, std::move(parsed[k]));
    m_lastParsed = int(stale.size());

    QHash<QString, UsageRecord> records;
    QMap<int, UsageLimit> limits;
    QSet<QString> seen;
    seen.reserve(items.size());
    for (const Item& item : items) {
        seen.insert(item.path);
        const Cached& entry = m_cache[item.path];
        for (const UsageRecord& r : entry.records) {
            if (r.date < from)
                continue;
            auto held = records.find(r.key);
            if (held == records.end())
                records.insert(r.key, r);
            else if (held->date > r.date)
                *held = r; // the earliest copy of a reply is the one counted
        }
        for (const UsageLimit& l : entry.limits) {
            auto held = limits.find(l.windowMinutes);
            if (held == limits.end())
                limits.insert(l.windowMinutes, l);
            else if (l.date > held->date)
                *held = l; // the newest reading of each window
        }
    }
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = m_cache.erase(it);
    }

    UsageSnapshot snapshot;
    snapshot.records = records.values();
    for (const UsageLimit& l : limits) // QMap: shortest window first
        if (!l.resetsAt || *l.resetsAt > now)
            snapshot.codexLimits.append(l);
    snapshot.updated = now;
    return snapshot;
}
