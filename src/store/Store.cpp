// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/BackgroundBackup.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "launch/ForgottenFolders.h"
#include "launch/LaunchFile.h"
#include "launch/PendingMatch.h"
#include "launch/PendingSession.h"
#include "settings/Settings.h"
#include "smart/SmartRunner.h"
#include "terminals/TerminalSession.h"
#include "usage/ClaudeLimits.h"
#include "window/WindowModel.h"

namespace {

// Ties the parts of the application together behind one object: it builds them in order of
// dependence, passes their signals on as its own and forwards most calls to the part that holds
// the data. Rescans are started by the timers or on request; when the catalogue publishes a list,
// the tool status is taken over, pending launches are matched to the sessions that appeared and
// orphan folders are recovered. A match ties together the organisation data, the terminal, the tab
// and the selection. Construction order matters, since later parts are handed earlier ones.
ToolCheck::Status initialTools()
{
    ToolCheck::Status s;
    // The folders count as present until a published list brings a real tool status, which
    // replaces this one.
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
    // Made first among the parts, because the registry, the organisation book and the launches are
    // given a reference to it.
    m_notices = std::make_unique<Notices>(this);
    connect(m_notices.get(), &Notices::noticeChanged, this, &Store::noticeChanged);
    // The windows (the main one registered like every other); the smart
    // sessions are loaded with them.
    m_registry = std::make_unique<TerminalRegistry>(*m_notices, this);
    connect(m_registry.get(), &TerminalRegistry::terminalsChanged, this, &Store::terminalsChanged);
    connect(m_registry.get(), &TerminalRegistry::activeChanged, this, &Store::activeChanged);
    connect(m_registry.get(), &TerminalRegistry::windowClosed, this, &Store::windowClosed);
    m_smart = SmartRunner::loadAll(this);
    for (SmartRunner* runner : std::as_const(m_smart))
        watchSaves(runner);
    m_needsAccess = false;
    // Organisation data, taken in whole or not at all.
    m_orgBook = std::make_unique<OrgBook>(*m_notices, this);
    // The handler uses the catalogue, which is made further down, so no edit may be reported
    // before that. An id the catalogue does not know is passed over.
    connect(m_orgBook.get(), &OrgBook::edited, this, [this](const QString& sessionId) {
        if (const SessionInfo* s = m_catalogue->find(sessionId))
            Q_EMIT changedSessions(SessionChanges::changedOne(*s));
    });
    connect(m_orgBook.get(), &OrgBook::orgChanged, this, &Store::orgChanged);
    m_launches = std::make_unique<Launches>(*m_notices, *m_registry, this);
    connect(m_launches.get(), &Launches::pendingChanged, this, &Store::pendingChanged);
    // Needs the organisation data and the smart sessions, so both are loaded above.
    m_catalogue = std::make_unique<SessionCatalogue>(m_orgBook->org(), m_smart, this);
    connect(m_catalogue.get(), &SessionCatalogue::changedSessions, this, &Store::changedSessions);
    connect(m_catalogue.get(), &SessionCatalogue::sessionsChanged, this, &Store::sessionsChanged);
    connect(m_catalogue.get(), &SessionCatalogue::loadingChanged, this, &Store::loadingChanged);
    connect(m_catalogue.get(), &SessionCatalogue::progressChanged, this, &Store::progressChanged);
    connect(m_catalogue.get(), &SessionCatalogue::lastBackupChanged, this, &Store::lastBackupChanged);
    connect(m_catalogue.get(), &SessionCatalogue::listPublished, this, &Store::listPublished);
    connect(m_catalogue.get(), &SessionCatalogue::rescanFinished, this, &Store::rescanFinished);
    connect(m_catalogue.get(), &SessionCatalogue::cacheRead, this, &Store::cacheRead);
    // The scan cache, then the first rescan, in the background: the window
    // comes first and the cached list follows as soon as it is read.
    if (!m_needsAccess) {
        // Two signals lead here and whichever comes first settles the list; the flag keeps the
        // second, and later rescans, from announcing it again.
        const auto settle = [this] {
            if (m_listSettled)
                return;
            m_listSettled = true;
            Q_EMIT listSettledChanged();
        };
        connect(m_catalogue.get(), &SessionCatalogue::cachedListSettled, this, settle);
        connect(m_catalogue.get(), &SessionCatalogue::rescanFinished, this, settle);
        // Started only after the connections above are in place, so none of its signals can be
        // missed.
        m_catalogue->rescan(true);
    } else {
        m_listSettled = true;
    }
    // The periodic backup runs systemctl, which blocks: off the GUI thread.
    Pools::start(Pools::children(), [] { BackgroundBackup::installIfNeeded(); });
    // At quit only the running smart-mode turns are stopped.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &Store::applicationQuitting);
    }
    // A preference that could not be written is the warning notice, from
    // whichever thread wrote it.
    connect(&Settings::shared(), &Settings::writeFailed, this,
            [this](SettingKey, const QString& message) { postWarning(message); });
    // The timers.
    m_timer = new QTimer(this);
    // The slow timer rescans every two minutes whether or not anything is awaited.
    m_timer->setInterval(120 * 1000);
    connect(m_timer, &QTimer::timeout, this, &Store::timerFired);
    m_timer->start();
    m_fastTimer = new QTimer(this);
    // Ticks every five seconds but does work only while a launch is pending, so a newly started
    // session is picked up sooner than by the slow timer.
    m_fastTimer->setInterval(5 * 1000);
    connect(m_fastTimer, &QTimer::timeout, this, &Store::fastTimerFired);
    m_fastTimer->start();
    // The pending launches, in place before the first rescan publishes.
    loadPending();
}

Store::~Store()
{
    // The pieces go in the reverse order of their making: the catalogue
    // waits for its rescan, the organisation book for its last write.
    m_orgBook->waitForOrgWrites();
    // Dropped by hand, while the members it was built from still exist.
    m_catalogue.reset();
    // Jobs still running in this pool must end before the members go.
    m_fileWork.waitForDone();
}

// ---- simple fields ----

void Store::setChosenModel(const QString& sessionId, const QString& model)
{
    m_chosenModel.insert(sessionId, model);
    Q_EMIT chosenModelChanged();
}

void Store::clearChosenModel(const QString& sessionId)
{
    // The signal is sent only if there was a choice to remove.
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
    m_notices->post(text);
}

void Store::postWarning(const QString& text)
{
    m_notices->postWarning(text);
}

void Store::dismissNotice()
{
    m_notices->dismiss();
}

void Store::setTab(const QString& sessionId, DetailTab tab)
{
    // Replaces an earlier tab of the session; the signal goes out even if the tab is the same.
    m_tabs.insert(sessionId, tab);
    Q_EMIT tabsChanged();
}

void Store::setTools(const ToolCheck::Status& tools)
{
    m_tools = tools;
    // What detection says is installed is what the terminals start.
    QStringList found;
    // A tool that was not found has no path and is left out, so the list may be empty.
    for (const std::optional<QString>& path : {tools.claudePath, tools.codexPath})
        if (path)
            found << *path;
    // Handed over before the signal, so that whoever reacts to it by starting a terminal gets the
    // new paths.
    TerminalSession::setToolPaths(found);
    Q_EMIT toolsChanged();
}

void Store::setSelectRequest(const std::optional<QString>& selection)
{
    // Not compared with the previous request, so asking for the same session twice is signalled
    // twice.
    m_selectRequest = selection;
    Q_EMIT selectRequestChanged();
}

void Store::addSmart(SmartRunner* runner)
{
    // The store becomes the parent and so deletes the runner with itself.
    runner->setParent(this);
    watchSaves(runner);
    // A new smart session goes to the front of the list.
    m_smart.prepend(runner);
    Q_EMIT smartChanged();
}

void Store::watchSaves(SmartRunner* runner)
{
    // The name is read when the save fails, not when the connection is made, so a session renamed
    // meanwhile is named correctly.
    connect(runner, &SmartRunner::saveFailed, this, [this, runner] {
        postWarning(tr_("No se pudieron guardar los últimos cambios de la sesión «%1»: se perderán al cerrar "
                        "Quorvantel.")
                        .arg(runner->session().name));
    });
}

void Store::applicationQuitting()
{
    // A rescan waiting for the archive lock of a --backup process must not
    // hold up the quit (the store waits for its rescan).
    Backup::stopWaiting();
    // Edits not yet on disk are written before the process ends.
    waitForOrgWrites();
    for (SmartRunner* runner : std::as_const(m_smart))
        runner->terminateProcess();
}

void Store::removeStaleTemporaries()
{
    // The clean-up takes a folder and the file names to look for in it, so the full paths are cut
    // down to their last part.
    const auto nameOf = [](const QString& path) { return QFileInfo(path).fileName(); };
    (void)FileIO::removeStaleTemporaries(
        Paths::support(), {nameOf(Paths::orgFile()), nameOf(Paths::cacheFile()), nameOf(LaunchFile::path()),
                           nameOf(ClaudeLimits::captureFile()), nameOf(ForgottenFolders::path())});
    (void)FileIO::removeStaleTemporaries(SmartRunner::folder(), {QStringLiteral("*.json")});
}

// ---- rescan ----

void Store::setLoading(bool loading)
{
    m_catalogue->setLoading(loading);
}

void Store::setProgress(const QString& text)
{
    m_catalogue->setProgress(text);
}

void Store::timerFired()
{
    refresh();
}

void Store::fastTimerFired()
{
    // Without a pending launch the tick costs nothing.
    if (!pending().isEmpty())
        refresh();
}

void Store::refresh()
{
    // Holds for the timers as well, since both go through here.
    if (m_needsAccess)
        return;
    m_catalogue->rescan(false);
}

void Store::refreshWhenIdle()
{
    // While a rescan runs the request is only noted and served after it ends. Several requests in
    // that time share one flag, and the unique connection keeps the slot from being connected more
    // than once. During an import the request goes straight on.
    if (loading() && !m_importing) {
        m_refreshAfterRescan = true;
        connect(this, &Store::rescanFinished, this, &Store::rescanPublished, Qt::UniqueConnection);
        return;
    }
    refresh();
}

void Store::listPublished(const ToolCheck::Status& tools)
{
    // Compared first, so a rescan that finds the same tools does not signal a change.
    if (!(tools == m_tools))
        setTools(tools);
    // Matching comes before the recovery, so launches that found their session are already off the
    // pending list by then.
    matchPending();
    recoverOrphanFolders();
}

void Store::setCache(const ScanCacheMap& cache)
{
    m_catalogue->setCache(cache);
}

void Store::setCache(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes)
{
    // The list was taken by value, so moving it on avoids a second copy.
    m_catalogue->setCache(cache, std::move(sessions), changes);
}

// ---- organisation ----

Org Store::orgFor(const QString& sessionId) const
{
    return m_orgBook->orgFor(sessionId);
}

void Store::setOrg(const QString& sessionId, const Org& org)
{
    m_orgBook->setOrg(sessionId, org);
}

void Store::setOrgTyped(const QString& sessionId, const Org& org)
{
    m_orgBook->setOrgTyped(sessionId, org);
}

void Store::waitForOrgWrites()
{
    m_orgBook->waitForOrgWrites();
}

bool Store::save()
{
    return m_orgBook->save();
}

void Store::rename(const SessionInfo& session, const QString& typed)
{
    // Typing only spaces, or the title already shown, passes on an empty name.
    m_orgBook->rename(session.id, customName(typed, session.displayTitle()));
}

QString Store::customName(const QString& typed, const QString& original)
{
    return SessionList::customName(typed, original);
}

QStringList Store::allTags() const
{
    return m_orgBook->allTags();
}

QStringList Store::allProjects() const
{
    return m_catalogue->allProjects();
}

QList<SessionInfo> Store::filtered(const Filter& filter, const QString& search)
{
    return m_catalogue->filtered(filter, search);
}

std::vector<SessionList::Listed> Store::listed(const Filter& filter, const QString& search)
{
    return m_catalogue->listed(filter, search);
}

std::vector<SessionList::Listed> Store::listed(const Filter& filter, const QString& search, qsizetype first,
                                               const SessionList::Keeps& alsoKeeps)
{
    return m_catalogue->listed(filter, search, first, alsoKeeps);
}

bool Store::matchesSearch(const SessionInfo& session, const QStringList& pieces)
{
    return m_catalogue->matchesSearch(session, pieces);
}

std::vector<char> Store::matchSearch(const std::vector<const SessionInfo*>& sessions, const QStringList& pieces)
{
    return m_catalogue->matchSearch(sessions, pieces);
}

Status Store::effectiveStatus(const SessionInfo& session) const
{
    return m_orgBook->effectiveStatus(session);
}

void Store::markActive(const SessionInfo& session)
{
    m_orgBook->markActive(session.id);
}

// ---- pending launches ----

void Store::savePending()
{
    m_launches->savePending();
}

void Store::loadPending()
{
    m_launches->loadPending();
}

void Store::track(const LaunchRecord& record, TerminalSession* terminal)
{
    m_launches->track(record, terminal);
}

void Store::addPending(PendingSession* pending)
{
    m_launches->addPending(pending);
}

void Store::removePending(const QString& id)
{
    m_launches->removePending(id);
}

void Store::matchPending()
{
    // A copy, because removePending() takes launches out of the list while this loop runs.
    const QList<PendingSession*> copy = pending();
    const QList<SessionInfo>& list = sessions();
    // A session is given to one launch only: a later launch of the same
    // pass would rename it and take its terminal entry.
    QSet<QString> taken;
    for (PendingSession* p : copy) {
        // A launch whose session is not in the list yet stays pending and is tried again at the
        // next published list.
        const std::optional<qsizetype> index = PendingMatch::find(p->record(), list, taken);
        if (!index)
            continue;
        const QString sessionId = list[*index].id;
        taken.insert(sessionId);
        // Starts from the stored data, so tags and the pin survive; only the name and the status
        // are replaced.
        Org o = orgFor(sessionId);
        o.name = p->record().name;
        o.status = Status::enCurso;
        // Marks the status as chosen. Without it the session would fall back to pendiente a day
        // after its end.
        o.statusSet = true;
        m_orgBook->adjust(sessionId, o);
        // A launch without a terminal of its own still gets its name and status, but the tab is
        // left as it was.
        if (TerminalSession* t = p->terminal()) {
            m_registry->hold(sessionId, t);
            setTab(sessionId, DetailTab::terminal);
        }
        // `p` is not used after this, while `sessionId` is a copy and stays valid.
        removePending(p->id());
        // If several launches match in one pass, the last one ends up as the request.
        setSelectRequest(sessionId);
    }
}

void Store::recoverOrphanFolders()
{
    m_launches->recoverOrphanFolders(sessions(), m_smart);
}

bool Store::hasSavedCodexSession(const QString& folder) const
{
    return m_catalogue->hasSavedCodexSession(folder);
}

// ---- windows ----

WindowModel* Store::active()
{
    return m_registry->active();
}

void Store::setActive(WindowModel* model)
{
    m_registry->setActive(model);
}

void Store::registerWindow(WindowModel* model)
{
    m_registry->registerWindow(model);
}

WindowModel* Store::openNewWindow(int screens, int openWindows)
{
    return m_registry->openNewWindow(screens, openWindows);
}

WindowModel* Store::owner(const TerminalSession* terminal) const
{
    return m_registry->owner(terminal);
}

WindowModel* Store::window(const QUuid& id) const
{
    return m_registry->window(id);
}

void Store::closeWindow(WindowModel* model)
{
    m_registry->closeWindow(model);
}

// ---- terminals ----

bool Store::canOpenTerminal()
{
    return m_registry->canOpenTerminal();
}

void Store::close(TerminalSession* terminal)
{
    m_registry->close(terminal);
}

void Store::newTerminal(TerminalKind kind, const QString& folder)
{
    m_registry->newTerminal(kind, folder);
}

void Store::restart(TerminalSession* old)
{
    m_registry->restart(old);
}

void Store::setTerminal(const QString& sessionId, TerminalSession* terminal)
{
    m_registry->setTerminal(sessionId, terminal);
}

std::optional<SessionInfo> Store::sessionOf(const TerminalSession* terminal) const
{
    // A recorded link between terminal and session is the sure answer, so it is tried before any
    // guess.
    const QHash<QString, TerminalSession*>& held = terminals();
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() != terminal)
            continue;
        if (const SessionInfo* s = find(it.key()))
            return *s;
        // The terminal has a session that is not in the current list; guessing another would be
        // wrong.
        return std::nullopt;
    }
    // A terminal without a command gives nothing to tell the tool by.
    const std::optional<QString> command = terminal->command();
    if (!command)
        return std::nullopt;
    // A terminal whose launch is still pending gets its session from matchPending(), so nothing is
    // guessed for it here.
    for (const PendingSession* p : pending()) {
        if (p->terminal() == terminal)
            return std::nullopt;
    }
    // Only the start of the command counts: "codex resume" means codex, and whatever does not
    // begin that way is taken as claude.
    const Source tool = command->startsWith(QLatin1String("codex")) ? Source::codex : Source::claude;
    // Five seconds of slack: a terminal started at 10:00:10 still accepts a session that began at
    // 10:00:05.
    const QDateTime earliest = terminal->startedAt().addSecs(-5);
    const SessionInfo* best = nullptr;
    for (const SessionInfo& s : sessions()) {
        // The tool and the folder must agree, and a session already held by a terminal is not a
        // candidate.
        if (s.source != tool || s.cwd != terminal->folder() || held.contains(s.id))
            continue;
        // A missing start counts as the distant past, so it never qualifies.
        if (!s.start || *s.start < earliest)
            continue;
        // The earliest start wins: of sessions begun at 10:01 and 10:20 the first is taken, being
        // nearer to the terminal's own start.
        if (!best || *s.start < *best->start) // ties keep list order
            best = &s;
    }
    // Returned as a copy, so the result does not depend on the list staying as it is.
    return best ? std::optional<SessionInfo>(*best) : std::nullopt;
}
