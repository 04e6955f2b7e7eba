// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SessionCatalogue.h"

#include <memory>

#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include "base/FileIO.h"
#include "base/Futures.h"
#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "smart/SmartRunner.h"
#include "store/Rescan.h"

namespace {

// What a rescan hands the GUI thread: its output, the new list and what
// changed in it. A rescan that changed no record hands no list (the list
// held stays) and an empty change set.
struct RescanResult
{
    Rescan::Output out;
    QList<SessionInfo> list;
    bool listed = false; // whether `list` is the new list
    SessionChanges changes;
};

} // namespace

SessionCatalogue::SessionCatalogue(const OrgMap& org, const QList<SmartRunner*>& smart, QObject* parent)
    : QObject(parent), m_org(org), m_smart(smart)
{
}

SessionCatalogue::~SessionCatalogue()
{
    // The rescan waits for the GUI thread only after a cached list, until
    // it is let go here or by the list's timer; what it posts back is
    // dropped with the catalogue.
    m_afterCachedList.release();
    m_rescan.waitForFinished();
    m_searchPrep.waitForFinished();
}

void SessionCatalogue::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void SessionCatalogue::setProgress(const QString& text)
{
    if (m_progress == text)
        return;
    m_progress = text;
    Q_EMIT progressChanged();
}

QSet<QString> SessionCatalogue::smartOwned() const
{
    QSet<QString> ids;
    for (const SmartRunner* runner : m_smart) {
        for (const QString& id : runner->session().claudeSessionIds)
            ids.insert(id);
        if (runner->session().codexThreadId)
            ids.insert(*runner->session().codexThreadId);
    }
    return ids;
}

// ---- rescan ----

void SessionCatalogue::rescan(bool readCacheFirst)
{
    if (m_loading)
        return;
    setLoading(true);
    m_progressIndex = 0;
    Rescan::Input input{m_cache, Settings::shared().autoVersionFolders(), m_cacheFileStamp};
    const quint64 generation = m_cacheGeneration;
    m_firstRescanBase = m_cacheGeneration;
    // The destructor waits for this task, so `this` outlives it; every
    // result goes back through the event queue and is dropped with the
    // catalogue (the cached list and the progress lines before the result).
    QFuture<std::shared_ptr<RescanResult>> done =
        QtConcurrent::run([this, readCacheFirst, input = std::move(input)]() mutable {
            if (readCacheFirst && readScanCache(input))
                m_afterCachedList.acquire();
            auto result = std::make_shared<RescanResult>();
            result->out = Rescan::run(input, [this](qsizetype i, qsizetype n) {
                QMetaObject::invokeMethod(
                    this,
                    [this, i, n] {
                        // Files are read on several threads, so their lines can
                        // arrive out of order: the line only ever counts up.
                        if (i <= m_progressIndex)
                            return;
                        m_progressIndex = i;
                        setProgress(tr_("Leyendo %1/%2…").arg(i).arg(n));
                    },
                    Qt::QueuedConnection);
            });
            // The list and what changed in it are worked out here, so the GUI
            // thread only takes them in; an unchanged cache changes nothing.
            if (result->out.changed) {
                result->list = result->out.cache.values();
                result->listed = true;
                result->changes = SessionChanges::between(input.cache.values(), result->list);
            }
            return result;
        });
    m_rescan = QFuture<void>(done);
    Futures::whenDone(done, this, [this, generation, readCacheFirst](const std::shared_ptr<RescanResult>& held) {
        // Taken out of the future's own copy, and let go on the pool once
        // published: this thread never frees the last copies of a list.
        RescanResult result = std::move(*held);
        const quint64 base = readCacheFirst ? m_firstRescanBase : generation;
        // The list held was replaced meanwhile: the rescan's own list is
        // compared with it, so it is needed even when nothing changed.
        if (!result.listed && base != m_cacheGeneration)
            result.list = result.out.cache.values();
        m_cacheFileStamp = result.out.cacheFileStamp;
        publish(result.out.cache, std::move(result.list), result.out.tools, result.changes, base);
        Pools::release(std::move(result));
    });
}

// On the rescan's thread: the scan cache read and decoded into `input`, and
// the cached list handed to the GUI thread, which takes it in before the
// rescan's own result.
bool SessionCatalogue::readScanCache(Rescan::Input& input)
{
    std::optional<ScanCacheMap> cache = ScanCache::readFile(Paths::cacheFile());
    if (!cache)
        return false;
    input.cache = std::move(*cache);
    input.cacheFileStamp = Rescan::fileStamp(Paths::cacheFile());
    QList<SessionInfo> list = input.cache.values();
    // It replaces the empty list the store starts with: all of it is new,
    // which the change set says without a copy of every record.
    SessionChanges changes = SessionChanges::allOf(list);
    QMetaObject::invokeMethod(
        this,
        [this, cache = input.cache, stamp = input.cacheFileStamp, list = std::move(list),
         changes = std::move(changes)]() mutable {
            // Nothing replaced the (empty) list meanwhile: the store was
            // just made and the rescan holds the loading flag.
            if (m_cacheGeneration != m_firstRescanBase) {
                m_afterCachedList.release();
                return;
            }
            m_cacheFileStamp = stamp;
            replaceSessions(cache, std::move(list), changes);
            m_firstRescanBase = m_cacheGeneration;
            Q_EMIT cacheRead();
            QTimer::singleShot(kListFirstMs, this, [this] {
                m_afterCachedList.release();
                prepareSearch();
                Q_EMIT cachedListSettled();
            });
            // The last copies of the cache's 10,000 records go on the pool,
            // not with this call.
            Pools::release(std::move(cache));
        },
        Qt::QueuedConnection);
    return true;
}

void SessionCatalogue::publish(const ScanCacheMap& cache, QList<SessionInfo> sessions, const ToolCheck::Status& tools,
                               const SessionChanges& changes, quint64 generation)
{
    // A deletion or an import replaced the list while the rescan ran: its
    // change set was worked out against a list that is gone.
    if (generation == m_cacheGeneration) {
        QList<SessionInfo> added;
        for (const QString& id : changes.added)
            added << changes.records.value(id);
        replaceSessions(cache, std::move(sessions), changes);
        prepareSearch(changes.allAdded ? nullptr : &added);
    } else {
        const SessionChanges now = SessionChanges::between(m_sessions, sessions);
        replaceSessions(cache, std::move(sessions), now);
        prepareSearch();
    }
    Q_EMIT listPublished(tools);
    m_lastBackup = QDateTime::currentDateTimeUtc();
    Q_EMIT lastBackupChanged();
    setLoading(false);
    setProgress(QString());
    // The files deleted meanwhile went before any later rescan lists them.
    m_deletedDuringRescan.clear();
    Q_EMIT rescanFinished();
}

void SessionCatalogue::setCache(const ScanCacheMap& cache)
{
    QList<SessionInfo> list = cache.values();
    const SessionChanges changes = SessionChanges::between(m_sessions, list);
    setCache(cache, std::move(list), changes);
}

void SessionCatalogue::setCache(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes)
{
    // The file no longer matches what the next rescan starts from: let that
    // rescan compare its bytes with the file instead of trusting the stamp.
    m_cacheFileStamp.clear();
    // As a rescan's list: only sessions the change set brings can lack a
    // search text (a search builds any other missing one itself).
    QList<SessionInfo> added;
    for (const QString& id : changes.added)
        added << changes.records.value(id);
    replaceSessions(cache, std::move(sessions), changes);
    prepareSearch(changes.allAdded ? nullptr : &added);
}

void SessionCatalogue::replaceSessions(const ScanCacheMap& cache, QList<SessionInfo> sessions,
                                       const SessionChanges& changes)
{
    ScanCacheMap before = std::exchange(m_cache, cache);
    ++m_cacheGeneration;
    // An unchanged list keeps its records (and every view its rows).
    if (!changes.isEmpty()) {
        std::swap(m_sessions, sessions);
        m_list.index().forget(changes.removed);
        listChanged();
    }
    // Whichever list and cache are no longer held may be the last holders
    // of 20,000 records: they are let go on the pool, not on this thread.
    Pools::release(std::make_pair(std::move(before), std::move(sessions)));
    if (changes.isEmpty())
        return;
    Q_EMIT changedSessions(changes);
    Q_EMIT sessionsChanged();
}

void SessionCatalogue::prepareSearch(const QList<SessionInfo>* candidates)
{
    // The search texts of sessions new to the list are built in the
    // background, so the first search after a start or a rescan does not
    // lower-case every prompt on the GUI thread.
    if (m_searchPrep.isRunning())
        return;
    QList<SessionInfo> missing = m_list.index().missing(candidates ? *candidates : m_sessions);
    if (missing.isEmpty())
        return;
    QFuture<std::shared_ptr<SearchIndex::Built>> built = QtConcurrent::run([missing = std::move(missing), org = m_org] {
        return std::make_shared<SearchIndex::Built>(SearchIndex::build(missing, org));
    });
    m_searchPrep = QFuture<void>(built);
    Futures::whenDone(built, this,
                      [this](const std::shared_ptr<SearchIndex::Built>& b) { m_list.index().adopt(std::move(*b)); });
}

// ---- deletion ----

void SessionCatalogue::forgetDeleting(const QString& sessionId)
{
    m_deleting.insert(sessionId);
    // Whatever its path key.
    m_cache.removeIf([&](const ScanCacheMap::iterator& it) { return it->id == sessionId; });
    ++m_cacheGeneration;
    if (m_sessions.removeIf([&](const SessionInfo& s) { return s.id == sessionId; }) > 0) {
        listChanged();
        m_list.index().retain(m_sessions);
        SessionChanges changes;
        changes.removed << sessionId;
        Q_EMIT changedSessions(changes);
        Q_EMIT sessionsChanged();
    }
    writeCache();

    // A rescan running now may have listed the files before they went;
    // what it publishes is cleaned as it does.
    if (m_loading)
        m_deletedDuringRescan.insert(sessionId);
    connect(this, &SessionCatalogue::sessionsChanged, this, &SessionCatalogue::forgetDeletedAgain,
            Qt::UniqueConnection);
}

void SessionCatalogue::deleted(const QString& sessionId)
{
    m_deleting.remove(sessionId);
    // A rescan that began before the files went may still list them.
    if (m_loading)
        m_deletedDuringRescan.insert(sessionId);
}

void SessionCatalogue::writeCache()
{
    // A failed write is left for the next rescan, which writes the cache
    // again; the cache in memory is already right.
    const QString path = Paths::cacheFile();
    m_cacheFileStamp =
        FileIO::saveAtomically(path, ScanCache::encode(m_cache)).ok() ? Rescan::fileStamp(path) : QByteArray();
}

void SessionCatalogue::forgetDeletedAgain()
{
    if (m_deletedDuringRescan.isEmpty() && m_deleting.isEmpty())
        return;
    const auto gone = [this](const QString& id) {
        return m_deletedDuringRescan.contains(id) || m_deleting.contains(id);
    };
    const qsizetype dropped = m_cache.removeIf([&](const ScanCacheMap::iterator& it) { return gone(it->id); });
    if (dropped == 0)
        return;
    ++m_cacheGeneration;
    SessionChanges changes;
    m_sessions.removeIf([&](const SessionInfo& s) {
        if (!gone(s.id))
            return false;
        if (!changes.removed.contains(s.id))
            changes.removed << s.id;
        return true;
    });
    listChanged();
    m_list.index().retain(m_sessions);
    writeCache();
    if (!changes.isEmpty())
        Q_EMIT changedSessions(changes);
    Q_EMIT sessionsChanged(); // comes back here with nothing left to drop
}

// ---- queries ----

QStringList SessionCatalogue::allProjects() const
{
    return SessionList::allProjects(m_sessions);
}

QList<SessionInfo> SessionCatalogue::filtered(const Filter& filter, const QString& search)
{
    return m_list.filtered(m_sessions, m_org, smartOwned(), filter, search);
}

std::vector<SessionList::Listed> SessionCatalogue::listed(const Filter& filter, const QString& search)
{
    return m_list.listed(m_sessions, m_org, smartOwned(), filter, search);
}

std::vector<SessionList::Listed> SessionCatalogue::listed(const Filter& filter, const QString& search, qsizetype first,
                                                          const SessionList::Keeps& alsoKeeps)
{
    return m_list.listed(m_sessions, m_org, smartOwned(), filter, search, first, alsoKeeps);
}

bool SessionCatalogue::matchesSearch(const SessionInfo& session, const QStringList& pieces)
{
    if (pieces.isEmpty())
        return true;
    const Org org = m_org.value(session.id);
    return m_list.index().match({SearchIndex::Item{&session, &org}}, pieces).front() != 0;
}

std::vector<char> SessionCatalogue::matchSearch(const std::vector<const SessionInfo*>& sessions,
                                                const QStringList& pieces)
{
    return m_list.matching(sessions, m_org, pieces);
}

bool SessionCatalogue::hasSavedCodexSession(const QString& folder) const
{
    for (const SessionInfo& s : m_sessions) {
        if (s.source == Source::codex && s.cwd == folder)
            return true;
    }
    return false;
}

const SessionInfo* SessionCatalogue::find(const QString& sessionId) const
{
    if (m_positionsPrep.isValid() && m_positionsPrep.isFinished()) {
        // 20,000 places are let go on the pool, as the lists are.
        Pools::release(std::exchange(m_positions, m_positionsPrep.takeResult()));
        m_positionsPrep = {};
    }
    if (m_positions.version == m_listVersion) {
        const auto it = m_positions.places.constFind(sessionId);
        if (it == m_positions.places.cend())
            return nullptr;
        if (*it < m_sessions.size() && m_sessions[*it].id == sessionId)
            return &m_sessions[*it];
    }
    // Until the places are made: one walk.
    for (const SessionInfo& s : m_sessions) {
        if (s.id == sessionId)
            return &s;
    }
    return nullptr;
}

// Each session's place in the list is made on the pool whenever the list
// changes, so an edit of one session (a rename, a note typed key by key)
// finds its record without walking 20,000 of them on the GUI thread.
void SessionCatalogue::listChanged()
{
    ++m_listVersion;
    // Places made for an earlier list that nobody took are let go on the
    // pool, not here.
    Pools::release(std::exchange(m_positionsPrep, {}));
    if (m_sessions.isEmpty())
        return;
    m_positionsPrep = QtConcurrent::run([sessions = m_sessions, version = m_listVersion] {
        Positions p;
        p.version = version;
        p.places.reserve(sessions.size());
        // From the end, so an id listed twice keeps its first place, the
        // one the walk finds.
        for (qsizetype i = sessions.size() - 1; i >= 0; --i)
            p.places.insert(sessions[i].id, i);
        return p;
    });
}
