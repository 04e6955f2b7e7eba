// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "store/OrgFile.h"
#include "store/OrgWriter.h"
#include "store/Rescan.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/BackgroundBackup.h"
#include "catalogue/Paths.h"
#include "catalogue/Backup.h"
#include "launch/ForgottenFolders.h"
#include "launch/LaunchFile.h"
#include "launch/PendingMatch.h"
#include "launch/PendingSession.h"
#include "settings/Settings.h"
#include "smart/SmartRunner.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "usage/ClaudeLimits.h"
#include "window/WindowModel.h"
#include "window/WindowRules.h"
#include "usage/ClaudeLimits.h"

namespace {

ToolCheck::Status initialTools()
{
    ToolCheck::Status s;
    s.claudeFolder = true;
    s.codexFolder = true;
    return s;
}

} // namespace

Store::Store(QObject* parent) : QObject(parent), m_tools(initialTools())
{
    // Making sure of the folders comes first: it may move the support
    // folder in from the product's earlier name, and everything below reads
    // from it (the smart sessions among the first).
    Paths::ensure();
    // What saves cut short by a kill left beside the files of the support
    // folder goes before anything reads there.
    removeStaleTemporaries();
    // Fields; the smart sessions are loaded with them.
    m_mainWindow = new WindowModel(1, QUuid::createUuid(), this);
    m_smart = SmartRunner::loadAll(this);
    // The main window is registered like every other.
    registerWindow(m_mainWindow);
    m_needsAccess = false;
    // Organisation data, taken in whole or not at all.
    OrgFile::Loaded org = OrgFile::load(Paths::orgFile());
    m_org = std::move(org.map);
    m_orgFileDamaged = org.damaged;
    // The scan cache, then the first rescan, in the background: the window
    // comes first and the cached list follows as soon as it is read.
    if (!m_needsAccess)
        startRescan(true);
    // The periodic backup runs systemctl, which blocks: off the GUI thread.
    QThreadPool::globalInstance()->start([] { BackgroundBackup::installIfNeeded(); });
    // At quit only the running smart-mode turns are stopped.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &Store::applicationQuitting);
    }
    // The timers.
    m_timer = new QTimer(this);
    m_timer->setInterval(120 * 1000);
    connect(m_timer, &QTimer::timeout, this, &Store::timerFired);
    m_timer->start();
    m_fastTimer = new QTimer(this);
    m_fastTimer->setInterval(5 * 1000);
    connect(m_fastTimer, &QTimer::timeout, this, &Store::fastTimerFired);
    m_fastTimer->start();
    // The pending launches, in place before the first rescan publishes.
    loadPending();
}

Store::~Store()
{
    waitForOrgWrites();
    m_orgWriter.reset();
    m_rescan.waitForFinished();
    m_searchPrep.waitForFinished();
    m_fileWork.waitForDone();
}

void Store::prepareSearch(const QList<SessionInfo>* candidates)
{
    // The search texts of sessions new to the list are built in the
    // background, so the first search after a start or a rescan does not
    // lower-case every prompt on the GUI thread.
    if (m_searchPrep.isRunning())
        return;
    QList<SessionInfo> missing = m_list.index().missing(candidates ? *candidates : m_sessions);
    if (missing.isEmpty())
        return;
    m_searchPrep = QtConcurrent::run([this, missing = std::move(missing), org = m_org] {
        auto built = std::make_shared<SearchIndex::Built>(SearchIndex::build(missing, org));
        QMetaObject::invokeMethod(
            this, [this, built] { m_list.index().adopt(std::move(*built)); }, Qt::QueuedConnection);
    });
}

// ---- simple fields ----

void Store::setChosenModel(const QString& sessionId, const QString& model)
{
    m_chosenModel.insert(sessionId, model);
    Q_EMIT chosenModelChanged();
}

void Store::clearChosenModel(const QString& sessionId)
{
    if (m_chosenModel.remove(sessionId) > 0)
        Q_EMIT chosenModelChanged();
}

void Store::setNeedsAccess(bool value)
{
    if (m_needsAccess == value)
        return;
    m_needsAccess = value;
    Q_EMIT needsAccessChanged();
}

void Store::postNotice(const QString& text)
{
    m_notice = text;
    Q_EMIT noticeChanged();
}

void Store::postWarning(const QString& text)
{
    m_noticeIsWarning = true;
    m_notice = text;
    Q_EMIT noticeChanged();
}

void Store::dismissNotice()
{
    m_notice.reset();
    m_noticeIsWarning = false;
    Q_EMIT noticeChanged();
}

void Store::setTab(const QString& sessionId, DetailTab tab)
{
    m_tabs.insert(sessionId, tab);
    Q_EMIT tabsChanged();
}

void Store::setTools(const ToolCheck::Status& tools)
{
    m_tools = tools;
    // What detection says is installed is what the terminals start.
    QStringList found;
    for (const std::optional<QString>& path : {tools.claudePath, tools.codexPath})
        if (path)
            found << *path;
    TerminalSession::setToolPaths(found);
    Q_EMIT toolsChanged();
}

void Store::setSelectRequest(const std::optional<QString>& selection)
{
    m_selectRequest = selection;
    Q_EMIT selectRequestChanged();
}

void Store::addSmart(SmartRunner* runner)
{
    runner->setParent(this);
    m_smart.prepend(runner);
    Q_EMIT smartChanged();
}

void Store::applicationQuitting()
{
    // A rescan waiting for the archive lock of a --backup process must not
    // hold up the quit (the store waits for its rescan).
    Backup::stopWaiting();
    waitForOrgWrites();
    for (SmartRunner* runner : std::as_const(m_smart))
        runner->terminateProcess();
}

QSet<QString> Store::smartOwned() const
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

void Store::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void Store::setProgress(const QString& text)
{
    if (m_progress == text)
        return;
    m_progress = text;
    Q_EMIT progressChanged();
}

void Store::timerFired()
{
    refresh();
}

void Store::fastTimerFired()
{
    if (!m_pending.isEmpty())
        refresh();
}

void Store::refresh()
{
    startRescan(false);
}

void Store::startRescan(bool readCacheFirst)
{
    if (m_loading || m_needsAccess)
        return;
    setLoading(true);
    m_progressIndex = 0;
    Rescan::Input input{m_cache, Settings::shared().autoVersionFolders(), m_cacheFileStamp};
    const quint64 generation = m_cacheGeneration;
    m_firstRescanBase = m_cacheGeneration;
    // The destructor waits for this task, so `this` outlives it; every
    // result goes back through the event queue and is dropped with the
    // store.
    m_rescan = QtConcurrent::run([this, generation, readCacheFirst, input = std::move(input)]() mutable {
        if (readCacheFirst)
            readScanCache(input);
        const Rescan::Output out = Rescan::run(input, [this](qsizetype i, qsizetype n) {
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
        // thread only takes them in.
        QList<SessionInfo> list = out.cache.values();
        SessionChanges changes = SessionChanges::between(input.cache.values(), list);
        QMetaObject::invokeMethod(
            this,
            [this, out, generation, readCacheFirst, list = std::move(list), changes = std::move(changes)]() mutable {
                m_cacheFileStamp = out.cacheFileStamp;
                publish(out.cache, std::move(list), out.tools, changes,
                        readCacheFirst ? m_firstRescanBase : generation);
            },
            Qt::QueuedConnection);
    });
}

// On the rescan's thread: the scan cache read and decoded into `input`, and
// the cached list handed to the GUI thread, which takes it in before the
// rescan's own result.
void Store::readScanCache(Rescan::Input& input)
{
    const Result<QByteArray> data = FileIO::readAll(Paths::cacheFile());
    if (!data)
        return;
    std::optional<ScanCacheMap> cache = ScanCache::decode(*data);
    if (!cache)
        return;
    input.cache = std::move(*cache);
    input.cacheFileStamp = Rescan::fileStamp(Paths::cacheFile());
    QList<SessionInfo> list = input.cache.values();
    SessionChanges changes = SessionChanges::between({}, list);
    QMetaObject::invokeMethod(
        this,
        [this, cache = input.cache, stamp = input.cacheFileStamp, list = std::move(list),
         changes = std::move(changes)]() mutable {
            // Nothing replaced the (empty) list meanwhile: the store was
            // just made and the rescan holds the loading flag.
            if (m_cacheGeneration != m_firstRescanBase)
                return;
            m_cacheFileStamp = stamp;
            replaceSessions(cache, std::move(list), changes);
            m_firstRescanBase = m_cacheGeneration;
            prepareSearch();
            Q_EMIT cacheRead();
        },
        Qt::QueuedConnection);
}

void Store::refreshWhenIdle()
{
    if (m_loading && !m_importing) {
        m_refreshAfterRescan = true;
        connect(this, &Store::rescanFinished, this, &Store::rescanPublished, Qt::UniqueConnection);
        return;
    }
    refresh();
}

void Store::publish(const ScanCacheMap& cache, QList<SessionInfo> sessions, const ToolCheck::Status& tools,
                    const SessionChanges& changes, quint64 generation)
{
    // A deletion or an import replaced the list while the rescan ran: its
    // change set was worked out against a list that is gone.
    if (generation == m_cacheGeneration) {
        QList<SessionInfo> added;
        for (const QString& id : changes.added)
            added << changes.records.value(id);
        replaceSessions(cache, std::move(sessions), changes);
        prepareSearch(&added);
    } else {
        const SessionChanges now = SessionChanges::between(m_sessions, sessions);
        replaceSessions(cache, std::move(sessions), now);
        prepareSearch();
    }
    if (!(tools == m_tools))
        setTools(tools);
    matchPending();
    recoverOrphanFolders();
    m_lastBackup = QDateTime::currentDateTimeUtc();
    Q_EMIT lastBackupChanged();
    setLoading(false);
    setProgress(QString());
    Q_EMIT rescanFinished();
}

void Store::setCache(const ScanCacheMap& cache)
{
    QList<SessionInfo> list = cache.values();
    const SessionChanges changes = SessionChanges::between(m_sessions, list);
    setCache(cache, std::move(list), changes);
}

void Store::setCache(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes)
{
    // The file no longer matches what the next rescan starts from: let that
    // rescan compare its bytes with the file instead of trusting the stamp.
    m_cacheFileStamp.clear();
    replaceSessions(cache, std::move(sessions), changes);
    prepareSearch();
}

void Store::replaceSessions(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes)
{
    ScanCacheMap before = std::exchange(m_cache, cache);
    ++m_cacheGeneration;
    // An unchanged list keeps its records (and every view its rows).
    if (!changes.isEmpty()) {
        std::swap(m_sessions, sessions);
        m_list.index().forget(changes.removed);
    }
    // Whichever list and cache are no longer held may be the last holders
    // of 20,000 records: they are let go on the pool, not on this thread.
    QThreadPool::globalInstance()->start([before = std::move(before), sessions = std::move(sessions)] {});
    if (changes.isEmpty())
        return;
    Q_EMIT changedSessions(changes);
    Q_EMIT sessionsChanged();
}

// ---- organisation ----

Org Store::orgFor(const QString& sessionId) const
{
    return m_org.value(sessionId);
}

void Store::setOrg(const QString& sessionId, const Org& org)
{
    const std::optional<Org> before = m_org.contains(sessionId) ? std::optional(m_org.value(sessionId)) : std::nullopt;
    m_org.insert(sessionId, org);
    // An edit the disk refused is taken back, so no view shows it as done.
    if (!save()) {
        if (before)
            m_org.insert(sessionId, *before);
        else
            m_org.remove(sessionId);
        return;
    }
    // Every name is now on disk.
    m_namesWriting.clear();
    m_namesWaiting.clear();
    announceOrgOf(sessionId);
}

void Store::announceOrgOf(const QString& sessionId)
{
    for (const SessionInfo& s : std::as_const(m_sessions)) {
        if (s.id == sessionId) {
            Q_EMIT changedSessions(SessionChanges::changedOne(s));
            break;
        }
    }
    Q_EMIT orgChanged();
}

void Store::removeStaleTemporaries()
{
    const auto nameOf = [](const QString& path) { return QFileInfo(path).fileName(); };
    (void)FileIO::removeStaleTemporaries(
        Paths::support(), {nameOf(Paths::orgFile()), nameOf(Paths::cacheFile()), nameOf(LaunchFile::path()),
                           nameOf(ClaudeLimits::captureFile()), nameOf(ForgottenFolders::path())});
    (void)FileIO::removeStaleTemporaries(SmartRunner::folder(), {QStringLiteral("*.json")});
}

void Store::setOrgTyped(const QString& sessionId, const Org& org)
{
    // A damaged file must be set aside before anything replaces it: that is
    // the plain save's work.
    if (m_orgFileDamaged) {
        setOrg(sessionId, org);
        return;
    }
    orgWriter();
    m_org.insert(sessionId, org);
    m_orgTypedDirty = true;
    handOverTyped();
    announceOrgOf(sessionId);
}

OrgWriter& Store::orgWriter()
{
    if (!m_orgWriter) {
        m_orgWriter = std::make_unique<OrgWriter>(Paths::orgFile());
        connect(m_orgWriter.get(), &OrgWriter::failed, this, [this](const QString& error) {
            takeBackRefusedNames();
            postWarning(tr_("El cambio no se guardó. %1").arg(error));
        });
        connect(m_orgWriter.get(), &OrgWriter::idle, this, [this] {
            // The snapshot that held these names is on disk (a refusal took
            // them back before).
            m_namesWriting.clear();
            handOverTyped();
        });
    }
    return *m_orgWriter;
}

// The writer takes a snapshot only while it holds none: the map is shared
// with it until the next change, which copies it once; the changes made
// while it writes go over together when it is done.
void Store::handOverTyped()
{
    if (!m_orgTypedDirty || !m_orgWriter || m_orgWriter->holding())
        return;
    m_orgTypedDirty = false;
    for (auto it = m_namesWaiting.cbegin(); it != m_namesWaiting.cend(); ++it) {
        if (!m_namesWriting.contains(it.key()))
            m_namesWriting.insert(it.key(), it.value());
    }
    m_namesWaiting.clear();
    m_orgWriter->write(m_org);
}

// The names of the refused snapshot go back to what they were, unless a
// newer name waits for its own write.
void Store::takeBackRefusedNames()
{
    const QHash<QString, QString> refused = std::exchange(m_namesWriting, {});
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        if (const auto waiting = m_namesWaiting.find(it.key()); waiting != m_namesWaiting.end()) {
            // The newer name, if refused too, falls back past this one.
            *waiting = it.value();
            continue;
        }
        Org o = m_org.value(it.key());
        o.name = it.value();
        if (o == Org())
            m_org.remove(it.key());
        else
            m_org.insert(it.key(), o);
        announceOrgOf(it.key());
    }
}

void Store::waitForOrgWrites()
{
    if (!m_orgWriter)
        return;
    m_orgWriter->waitForDone();
    if (m_orgTypedDirty) {
        m_orgTypedDirty = false;
        m_orgWriter->write(m_org);
        m_orgWriter->waitForDone();
    }
}

bool Store::save()
{
    // The whole map is written here: a typed snapshot still waiting is older
    // and must not land after it.
    if (m_orgWriter)
        m_orgWriter->discardPending();
    m_orgTypedDirty = false;
    const Result<void> saved = OrgFile::save(Paths::orgFile(), m_org, m_orgFileDamaged);
    if (!saved)
        postWarning(tr_("El cambio no se guardó. %1").arg(saved.error()));
    return bool(saved);
}

void Store::rename(const SessionInfo& session, const QString& typed)
{
    Org o = orgFor(session.id);
    const QString before = o.name;
    o.name = customName(typed, session.displayTitle());
    // A damaged file must be set aside before anything replaces it: that is
    // the plain save's work.
    if (m_orgFileDamaged) {
        setOrg(session.id, o);
        return;
    }
    orgWriter();
    if (!m_namesWaiting.contains(session.id))
        m_namesWaiting.insert(session.id, before);
    m_org.insert(session.id, o);
    m_orgTypedDirty = true;
    handOverTyped();
    announceOrgOf(session.id);
}

QString Store::customName(const QString& typed, const QString& original)
{
    return SessionList::customName(typed, original);
}

QStringList Store::allTags() const
{
    return SessionList::allTags(m_org);
}

QStringList Store::allProjects() const
{
    return SessionList::allProjects(m_sessions);
}

QList<SessionInfo> Store::filtered(const Filter& filter, const QString& search)
{
    return m_list.filtered(m_sessions, m_org, smartOwned(), filter, search);
}

bool Store::matchesSearch(const SessionInfo& session, const QStringList& pieces)
{
    if (pieces.isEmpty())
        return true;
    const Org org = orgFor(session.id);
    return m_list.index().match({SearchIndex::Item{&session, &org}}, pieces).front() != 0;
}

Status Store::effectiveStatus(const SessionInfo& session) const
{
    return SessionList::effectiveStatus(session, orgFor(session.id), QDateTime::currentDateTimeUtc());
}

void Store::markActive(const SessionInfo& session)
{
    Org o = orgFor(session.id);
    if (o.statusSet && o.status != Status::pendiente)
        return;
    o.status = Status::enCurso;
    o.statusSet = true;
    setOrg(session.id, o);
}

// ---- pending launches ----

void Store::savePending()
{
    QList<LaunchRecord> records;
    records.reserve(m_pending.size());
    for (const PendingSession* p : m_pending)
        records << p->record();
    if (const Result<void> saved = PendingSession::saveRecords(records); !saved)
        postWarning(saved.error());
}

void Store::loadPending()
{
    const QList<PendingSession*> old = std::exchange(m_pending, {});
    for (const LaunchRecord& r : LaunchFile::load())
        m_pending << new PendingSession(r, this);
    qDeleteAll(old);
    Q_EMIT pendingChanged();
}

void Store::track(const LaunchRecord& record, TerminalSession* terminal)
{
    auto* p = new PendingSession(record, this);
    adopt(terminal);
    p->setTerminal(terminal);
    m_pending.prepend(p);
    savePending();
    Q_EMIT pendingChanged();
}

void Store::addPending(PendingSession* pending)
{
    pending->setParent(this);
    adopt(pending->terminal());
    m_pending.prepend(pending);
    savePending();
    Q_EMIT pendingChanged();
}

void Store::removePending(const QString& id)
{
    bool removed = false;
    for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending[i]->id() == id) {
            m_pending.takeAt(i)->deleteLater();
            removed = true;
        }
    }
    if (!removed)
        return;
    savePending();
    Q_EMIT pendingChanged();
}

void Store::matchPending()
{
    const QList<PendingSession*> copy = m_pending;
    // A session is given to one launch only: a later launch of the same
    // pass would rename it and take its terminal entry.
    QSet<QString> taken;
    for (PendingSession* p : copy) {
        const std::optional<qsizetype> index = PendingMatch::find(p->record(), m_sessions, taken);
        if (!index)
            continue;
        const QString sessionId = m_sessions[*index].id;
        taken.insert(sessionId);
        Org o = orgFor(sessionId);
        o.name = p->record().name;
        o.status = Status::enCurso;
        o.statusSet = true;
        setOrg(sessionId, o);
        if (TerminalSession* t = p->terminal()) {
            m_terminals.insert(sessionId, t);
            Q_EMIT terminalsChanged();
            setTab(sessionId, DetailTab::terminal);
        }
        removePending(p->id());
        setSelectRequest(sessionId);
    }
}

void Store::recoverOrphanFolders()
{
    QSet<QString> used;
    for (const SessionInfo& s : std::as_const(m_sessions))
        used.insert(s.cwd);
    // Folders whose launch the user dropped stay out until a listed session
    // works there, or until they are gone (one made again under that name
    // is a new folder); then they are forgotten.
    QStringList forgotten = ForgottenFolders::load();
    if (forgotten.removeIf([&](const QString& f) { return used.contains(f) || !QFileInfo(f).isDir(); }) > 0)
        (void)ForgottenFolders::save(forgotten);
    for (const QString& f : std::as_const(forgotten))
        used.insert(f);
    for (const PendingSession* p : std::as_const(m_pending))
        used.insert(p->record().cwd);
    // A launch still being made has no pending entry yet.
    for (const QString& f : std::as_const(m_preparing))
        used.insert(f);
    QSet<QString> smartFolders;
    for (const SmartRunner* r : std::as_const(m_smart))
        smartFolders.insert(r->session().cwd);
    const QList<PendingMatch::Orphan> orphans =
        PendingMatch::orphans(Paths::home() + QLatin1String("/quorvantel"), used, smartFolders);
    if (orphans.isEmpty())
        return;
    for (const PendingMatch::Orphan& o : orphans) {
        LaunchRecord r;
        r.name = o.name;
        r.cwd = o.path;
        r.source = Source::claude;
        r.started = o.created;
        m_pending << new PendingSession(r, this);
    }
    savePending();
    Q_EMIT pendingChanged();
}

bool Store::hasSavedCodexSession(const QString& folder) const
{
    for (const SessionInfo& s : m_sessions) {
        if (s.source == Source::codex && s.cwd == folder)
            return true;
    }
    return false;
}

// ---- windows ----

WindowModel* Store::active()
{
    if (!m_active)
        m_active = m_mainWindow;
    return m_active;
}

void Store::setActive(WindowModel* model)
{
    if (!model || m_active == model)
        return;
    m_active = model;
    Q_EMIT activeChanged();
}

void Store::registerWindow(WindowModel* model)
{
    model->setParent(this);
    m_windows << model;
}

WindowModel* Store::openNewWindow(int screens, int openWindows)
{
    const int limit = std::max(screens, 1);
    if (openWindows >= limit) {
        postWarning(tr_("Solo puedes abrir tantas ventanas como pantallas tienes conectadas (%1). Cada ventana "
                        "permite hasta 4 terminales.")
                        .arg(limit));
        return nullptr;
    }
    QList<int> used;
    for (const WindowModel* w : std::as_const(m_windows))
        used << w->number();
    auto* model = new WindowModel(WindowRules::nextNumber(used), QUuid::createUuid(), this);
    registerWindow(model);
    return model;
}

WindowModel* Store::owner(const TerminalSession* terminal) const
{
    for (WindowModel* w : m_windows) {
        for (const TerminalSession* t : w->workspace()->tabs()) {
            if (t == terminal)
                return w;
        }
    }
    return nullptr;
}

WindowModel* Store::window(const QUuid& id) const
{
    for (WindowModel* w : m_windows) {
        if (w->id() == id)
            return w;
    }
    return nullptr;
}

void Store::closeWindow(WindowModel* model)
{
    // The main window's model lives as long as the store; closing its
    // platform window leaves its terminals running.
    if (!model || model == m_mainWindow)
        return;
    const QList<TerminalSession*> tabs = model->workspace()->tabs();
    for (TerminalSession* t : tabs)
        close(t);
    for (qsizetype i = m_windows.size() - 1; i >= 0; --i) {
        if (m_windows[i] == model)
            m_windows.removeAt(i);
    }
    const bool wasActive = m_active == model;
    if (wasActive)
        m_active = m_mainWindow;
    Q_EMIT windowClosed(model);
    if (wasActive)
        Q_EMIT activeChanged();
    model->deleteLater();
}

// ---- terminals ----

void Store::adopt(TerminalSession* terminal)
{
    if (!terminal)
        return;
    if (!terminal->parent())
        terminal->setParent(this);
    // Every terminal the store opens is one the user asked for (a new
    // session or terminal, a resume, a restart): it takes the keyboard once
    // it shows.
    terminal->askForKeyboard();
    // Whoever deletes a terminal, no holder of the store keeps it.
    connect(terminal, &QObject::destroyed, this, &Store::forgetTerminal, Qt::UniqueConnection);
}

void Store::forgetTerminal(QObject* terminal)
{
    if (replaceHeld(terminal, nullptr))
        Q_EMIT terminalsChanged();
}

bool Store::replaceHeld(const QObject* old, TerminalSession* now)
{
    bool mapChanged = false;
    for (auto it = m_terminals.begin(); it != m_terminals.end();) {
        if (static_cast<QObject*>(it.value()) != old) {
            ++it;
            continue;
        }
        mapChanged = true;
        if (now) {
            it.value() = now;
            ++it;
        } else {
            it = m_terminals.erase(it);
        }
    }
    for (PendingSession* p : std::as_const(m_pending)) {
        if (static_cast<QObject*>(p->terminal()) == old)
            p->setTerminal(now);
    }
    return mapChanged;
}

bool Store::canOpenTerminal()
{
    if (active()->workspace()->tabs().size() < 4)
        return true;
    postWarning(tr_("Solo se permiten 4 terminales abiertas a la vez en cada ventana. Cierra una o abre otra "
                    "ventana en otra pantalla."));
    return false;
}

void Store::close(TerminalSession* terminal)
{
    if (!terminal)
        return;
    terminal->stop();
    const bool changedMap = replaceHeld(terminal, nullptr);
    WindowModel* w = owner(terminal);
    (w ? w : active())->workspace()->remove(terminal);
    if (changedMap)
        Q_EMIT terminalsChanged();
    // Held by nobody now; a second window that also showed it lets go of it
    // when it is destroyed.
    terminal->deleteLater();
}

void Store::newTerminal(TerminalKind kind, const QString& folder)
{
    if (!canOpenTerminal())
        return;
    const QString directory = QFileInfo(folder).isDir() ? folder : Paths::home();
    auto* terminal = new TerminalSession(QStringLiteral("tab"), this);
    adopt(terminal);
    terminal->start(directory, terminalKindCommand(kind),
                    ClaudeLimits::commandFor(directory, terminalKindCommand(kind)));
    active()->workspace()->add(terminal);
}

void Store::restart(TerminalSession* old)
{
    if (!old)
        return;
    auto* now = new TerminalSession(old->sessionId(), this);
    adopt(now);
    now->setName(old->name());
    now->start(old->folder(), old->command(), ClaudeLimits::commandFor(old->folder(), old->command()));
    const bool changedMap = replaceHeld(old, now);
    old->stop();
    WindowModel* w = owner(old);
    (w ? w : active())->workspace()->replace(old, now);
    if (changedMap)
        Q_EMIT terminalsChanged();
    old->deleteLater();
}

void Store::setTerminal(const QString& sessionId, TerminalSession* terminal)
{
    adopt(terminal);
    m_terminals.insert(sessionId, terminal);
    Q_EMIT terminalsChanged();
}

std::optional<SessionInfo> Store::sessionOf(const TerminalSession* terminal) const
{
    for (auto it = m_terminals.cbegin(); it != m_terminals.cend(); ++it) {
        if (it.value() != terminal)
            continue;
        for (const SessionInfo& s : m_sessions) {
            if (s.id == it.key())
                return s;
        }
        return std::nullopt;
    }
    const std::optional<QString> command = terminal->command();
    if (!command)
        return std::nullopt;
    for (const PendingSession* p : m_pending) {
        if (p->terminal() == terminal)
            return std::nullopt;
    }
    const Source tool = command->startsWith(QLatin1String("codex")) ? Source::codex : Source::claude;
    const QDateTime earliest = terminal->startedAt().addSecs(-5);
    const SessionInfo* best = nullptr;
    for (const SessionInfo& s : m_sessions) {
        if (s.source != tool || s.cwd != terminal->folder() || m_terminals.contains(s.id))
            continue;
        // A missing start counts as the distant past, so it never qualifies.
        if (!s.start || *s.start < earliest)
            continue;
        if (!best || *s.start < *best->start) // ties keep list order
            best = &s;
    }
    return best ? std::optional<SessionInfo>(*best) : std::nullopt;
}
