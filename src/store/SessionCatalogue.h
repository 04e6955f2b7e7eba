// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"
#include "store/Filter.h"
#include "store/Org.h"
#include "store/ScanCache.h"
#include "store/SessionChanges.h"
#include "store/SessionList.h"

namespace Rescan {
struct Input;
}

class SmartRunner;

// The listed sessions: the scan cache (cache-v2.json) and the list made
// from it, the rescans that renew both in the background, and the search
// index over the list. Every replacement of the list is announced with what
// it changed; an unchanged rescan sends nothing. Reads the organisation data
// and the smart sessions it is handed (which outlive it). GUI thread; the
// rescan and the search texts are worked out on the global pool, and the
// catalogue waits for them when it goes.
class SessionCatalogue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionCatalogue)

public:
    SessionCatalogue(const OrgMap& org, const QList<SmartRunner*>& smart, QObject* parent = nullptr);
    ~SessionCatalogue() override;

    const QList<SessionInfo>& sessions() const { return m_sessions; }
    const ScanCacheMap& cache() const { return m_cache; }
    bool loading() const { return m_loading; }
    const QString& progress() const { return m_progress; }
    std::optional<QDateTime> lastBackup() const { return m_lastBackup; }
    // The loading flag, which an import holds like a rescan.
    void setLoading(bool loading);
    void setProgress(const QString& text);

    // Starts one rescan in the background and returns at once; dropped
    // while the loading flag is up. `readCacheFirst` (the first rescan)
    // reads the scan cache first, off the GUI thread, and publishes the
    // cached list (one change set, all added) before it scans.
    void rescan(bool readCacheFirst);
    // Replaces the scan cache and the list, working out what changed here;
    // the second form takes what a caller worked out off the GUI thread.
    void setCache(const ScanCacheMap& cache);
    void setCache(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes);

    // A session being deleted: forgotten at once (list, cache, both
    // written), and kept out of what a rescan that listed its files before
    // they went publishes, until its files are gone (`deleted`).
    void forgetDeleting(const QString& sessionId);
    void deleted(const QString& sessionId);

    // Every Claude Code session id and Codex thread id of a smart session.
    QSet<QString> smartOwned() const;
    QStringList allProjects() const;
    QList<SessionInfo> filtered(const Filter& filter, const QString& search);
    // The same list as positions in sessions() with their order keys.
    std::vector<SessionList::Listed> listed(const Filter& filter, const QString& search);
    // Its first `first`, of the sessions `alsoKeeps` keeps besides (see
    // SessionList::listed).
    std::vector<SessionList::Listed> listed(const Filter& filter, const QString& search, qsizetype first,
                                            const SessionList::Keeps& alsoKeeps);
    // Whether the session's search text holds every piece (lower-cased, as
    // SessionList::queryPieces gives them), by the same index as filtered().
    bool matchesSearch(const SessionInfo& session, const QStringList& pieces);
    std::vector<char> matchSearch(const std::vector<const SessionInfo*>& sessions, const QStringList& pieces);
    bool hasSavedCodexSession(const QString& folder) const;
    const SessionInfo* find(const QString& sessionId) const;

Q_SIGNALS:
    // Which sessions a replacement of the list changed; sent before
    // sessionsChanged, never empty.
    void changedSessions(const SessionChanges& changes);
    void sessionsChanged();
    void loadingChanged();
    void progressChanged();
    void lastBackupChanged();
    // A rescan's list is in; sent before the rescan is finished, so the
    // launches are matched against it first.
    void listPublished(const ToolCheck::Status& tools);
    // A rescan's result has been published (after listPublished's work).
    void rescanFinished();
    // The first rescan has read the scan cache and published its list (not
    // sent when there was no readable cache).
    void cacheRead();
    // kListFirstMs after cacheRead: the window has taken the cached list in
    // and painted it; what waited for that may start.
    void cachedListSettled();

private:
    // How long after the cached list is in the first rescan's walk, the
    // search texts and cachedListSettled's followers wait: the window takes
    // the list in and paints it first, without them competing for the cores
    // and the memory.
    static constexpr int kListFirstMs = 150;
    // On the rescan's thread; true when a cached list went to the GUI thread.
    bool readScanCache(Rescan::Input& input);
    void publish(const ScanCacheMap& cache, QList<SessionInfo> sessions, const ToolCheck::Status& tools,
                 const SessionChanges& changes, quint64 generation);
    void replaceSessions(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes);
    // Builds the search texts of the sessions (all listed ones without
    // `candidates`) that have none yet, on the pool.
    void prepareSearch(const QList<SessionInfo>* candidates = nullptr);
    // A rescan that listed the files before a deletion publishes them: what
    // was deleted meanwhile is taken out again as it publishes.
    void forgetDeletedAgain();
    void writeCache();

    const OrgMap& m_org;
    const QList<SmartRunner*>& m_smart;
    QList<SessionInfo> m_sessions;
    ScanCacheMap m_cache;
    bool m_loading = false;
    QString m_progress;
    std::optional<QDateTime> m_lastBackup;
    // Counts every replacement of the cache, so a rescan's change set is
    // known to be worked out against the list it replaces.
    quint64 m_cacheGeneration = 0;
    // The generation the first rescan's change set is worked out against:
    // the list the scan cache gave, taken in just before it.
    quint64 m_firstRescanBase = 0;
    QByteArray m_cacheFileStamp;
    // Where each session stands in m_sessions, for one version of the list
    // (counted by listChanged); made on the pool, taken by the next look-up.
    struct Positions
    {
        quint64 version = 0;
        QHash<QString, qsizetype> places;
    };
    void listChanged();
    quint64 m_listVersion = 0;
    mutable Positions m_positions;
    mutable QFuture<Positions> m_positionsPrep;
    qsizetype m_progressIndex = 0; // the file the progress line names
    SessionList m_list;
    QSet<QString> m_deletedDuringRescan; // session ids
    QSet<QString> m_deleting;            // session ids whose files are being moved
    QFuture<void> m_rescan;
    QFuture<void> m_searchPrep;
    // Given by the GUI thread once the cached list has had its moment; the
    // first rescan's walk waits for it.
    QSemaphore m_afterCachedList;
};
