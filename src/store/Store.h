// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include "store/Filter.h"
#include "store/Launches.h"
#include "store/Notices.h"
#include "store/Org.h"
#include "store/OrgBook.h"
#include "store/ScanCache.h"
#include "store/SessionCatalogue.h"
#include "store/SessionChanges.h"
#include "store/SessionList.h"
#include "store/StorePlatform.h"
#include "store/TerminalKind.h"
#include "store/TerminalRegistry.h"
#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"
#include "launch/LaunchRecord.h"
#include "smart/SmartRecords.h"

class PendingSession;
class SmartRunner;
class TerminalSession;
class WindowModel;

// The application's single observable model. Every window, menu and sheet
// reads the shared state through its fields and changes it through its
// operations, on the GUI thread. Each field announces its changes with a
// signal of its own, and a view binds to the ones of what it shows.
//
// The state lives in pieces of one responsibility each, which the store
// makes, joins and speaks for: the session catalogue (list, scan cache,
// rescans, search), the organisation book, the terminal and window
// registry, the launches and the notices. A view may bind to the signals of
// the piece it shows; the store's own signals repeat them.
//
// Long work (the rescan) runs on the global thread pool and hands its result
// back with a queued call; the store never blocks the GUI thread on it.
// The tabs of a session's detail. The one picked for a session holds in
// every window; opening or bringing forward a session's terminal picks
// the terminal tab.
enum class DetailTab { organisation, conversation, terminal };

class Store final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Store)

public:
    // Start-up in its fixed order: folders, smart sessions, organisation
    // data, the scan cache, the first rescan (in the background), the
    // periodic backup, the quit handler, the timers, the pending launches.
    explicit Store(QObject* parent = nullptr);
    // Waits for a running rescan to finish (it never waits for the GUI
    // thread, so this cannot hang).
    ~Store() override;

    // The desktop services the store's operations use (panels, clipboard,
    // browser, raising windows, sheets); filled in by the windowed
    // application, by fakes in tests.
    StorePlatform& platform() { return m_platform; }

    // ---- the pieces ----
    SessionCatalogue& catalogue() { return *m_catalogue; }
    OrgBook& orgBook() { return *m_orgBook; }
    TerminalRegistry& registry() { return *m_registry; }
    Launches& launches() { return *m_launches; }
    Notices& notices() { return *m_notices; }

    // ---- fields ----
    const QList<SessionInfo>& sessions() const { return m_catalogue->sessions(); }
    // The listed session of that id, or null (SessionCatalogue::find).
    const SessionInfo* find(const QString& sessionId) const { return m_catalogue->find(sessionId); }
    const OrgMap& org() const { return m_orgBook->org(); }
    bool loading() const { return m_catalogue->loading(); }
    // Whether the start's first list is in and shown: the cached list a
    // moment after it was taken in, or without one the first rescan's. The
    // start's later work (the usage reading, the tray) waits for it, so it
    // does not compete with the window taking the list in. True from the
    // start when no rescan runs.
    bool listSettled() const { return m_listSettled; }
    std::optional<QDateTime> lastBackup() const { return m_catalogue->lastBackup(); }
    const QString& progress() const { return m_catalogue->progress(); }
    const QHash<QString, TerminalSession*>& terminals() const { return m_registry->terminals(); }
    const QHash<QString, QString>& chosenModel() const { return m_chosenModel; }
    void setChosenModel(const QString& sessionId, const QString& model);
    // Forgets the model asked for a session (once its log shows it in use).
    void clearChosenModel(const QString& sessionId);
    // While true, no rescan starts. Nothing raises it in this build: the
    // program is not sandboxed and reads the tools' folders without asking.
    bool needsAccess() const { return m_needsAccess; }
    void setNeedsAccess(bool value);
    const std::optional<QString>& notice() const { return m_notices->notice(); }
    bool noticeIsWarning() const { return m_notices->isWarning(); }
    // A confirmation leaves the warning flag as it is; a warning sets it.
    void postNotice(const QString& text);
    void postWarning(const QString& text);
    void dismissNotice();
    const QHash<QString, DetailTab>& tabs() const { return m_tabs; }
    void setTab(const QString& sessionId, DetailTab tab);
    const ToolCheck::Status& tools() const { return m_tools; }
    void setTools(const ToolCheck::Status& tools);
    const QList<PendingSession*>& pending() const { return m_launches->pending(); }
    const std::optional<QString>& selectRequest() const { return m_selectRequest; }
    void setSelectRequest(const std::optional<QString>& selection);
    const QList<SmartRunner*>& smart() const { return m_smart; }
    void addSmart(SmartRunner* runner); // at the front; the store takes it
    const ScanCacheMap& cache() const { return m_catalogue->cache(); }
    QTimer* timer() const { return m_timer; }
    QTimer* fastTimer() const { return m_fastTimer; }

    // What the store does when the application quits: the running tool
    // process of every smart-mode runner gets the terminate request
    // (SIGTERM); idle runners, terminals and files are left as they are.
    void applicationQuitting();

    // Every Claude Code session id and Codex thread id of a smart session.
    QSet<QString> smartOwned() const { return m_catalogue->smartOwned(); }

    // ---- rescan ----
    // Starts one rescan in the background and returns at once; dropped
    // while one (or an import) runs or while access is needed. The store's
    // first rescan reads the scan cache first, off the GUI thread, and
    // publishes the cached list (one change set, all added) before it scans.
    void refresh();
    // A refresh that is not lost: asked while a rescan runs, it runs once
    // after that rescan has published (which may have listed files from
    // before the change that asked for it). During an import the import's
    // own rescan follows anyway.
    void refreshWhenIdle();
    // What the timers do: the slow one always refreshes, the fast one only
    // while launches are pending.
    void timerFired();
    void fastTimerFired();
    // Replaces the scan cache and the list (session deletion; imports),
    // working out what changed here. The second form takes what a caller
    // worked out off the GUI thread: `sessions` is cache.values() and
    // `changes` what changed from sessions(). Nothing is announced when the
    // list stays the same.
    void setCache(const ScanCacheMap& cache);
    void setCache(const ScanCacheMap& cache, QList<SessionInfo> sessions, const SessionChanges& changes);
    // For the ChatGPT import, which holds the same flag as the rescan.
    void setLoading(bool loading);
    void setProgress(const QString& text);

    // ---- organisation ----
    Org orgFor(const QString& sessionId) const;
    void setOrg(const QString& sessionId, const Org& org); // then save()
    // An edit made keystroke by keystroke ("Notas", "Siguiente paso"): taken
    // and announced at once, written on the organisation writer's thread in
    // order, the newest state last. A refused write posts the warning and
    // keeps the text; quitting and the store's end wait for the last write.
    void setOrgTyped(const QString& sessionId, const Org& org);
    // Returns once every typed write handed over is on disk (or refused).
    void waitForOrgWrites();
    // Writes the organisation data; a failure is posted as a warning.
    [[nodiscard]] bool save();
    // The new name is shown at once and written on the organisation
    // writer's thread; when the disk refuses it, the name shown before
    // comes back and the warning is posted.
    void rename(const SessionInfo& session, const QString& typed);
    static QString customName(const QString& typed, const QString& original);
    QStringList allTags() const;
    QStringList allProjects() const;
    QList<SessionInfo> filtered(const Filter& filter, const QString& search);
    // The same list as positions in sessions() with their order keys.
    std::vector<SessionList::Listed> listed(const Filter& filter, const QString& search);
    // Its first `first`, of the sessions `alsoKeeps` keeps besides (called
    // on several threads at once): for a view that shows only a few.
    std::vector<SessionList::Listed> listed(const Filter& filter, const QString& search, qsizetype first,
                                            const SessionList::Keeps& alsoKeeps);
    // Whether the session's search text holds every piece (lower-cased, as
    // SessionList::queryPieces gives them), by the same index as filtered().
    bool matchesSearch(const SessionInfo& session, const QStringList& pieces);
    // The same answer for each of many sessions at once (records the caller
    // holds, each with its organisation data as the store has it).
    std::vector<char> matchSearch(const std::vector<const SessionInfo*>& sessions, const QStringList& pieces);
    Status effectiveStatus(const SessionInfo& session) const;
    // A resumed or opened session is en curso, unless the user chose a
    // status other than pendiente.
    void markActive(const SessionInfo& session);

    // ---- windows ----
    // The main window's model: number 1, registered at start-up, never
    // replaced or removed.
    WindowModel* mainWindow() const { return m_registry->mainWindow(); }
    // The window the user worked in last; the main window until another
    // one is made active.
    WindowModel* active();
    void setActive(WindowModel* model);
    const QList<WindowModel*>& windows() const { return m_registry->windows(); }
    // Appends the model (the store takes it).
    void registerWindow(WindowModel* model);
    // A new extra window's model, numbered with the smallest free number and
    // registered; the caller opens its platform window. `openWindows` is the
    // number of registered windows whose platform window is visible or
    // minimised. Refused, with the warning notice, when that reaches the
    // number of screens (at least 1): then null.
    WindowModel* openNewWindow(int screens, int openWindows);
    // The first registered window whose workspace holds this very terminal.
    WindowModel* owner(const TerminalSession* terminal) const;
    WindowModel* window(const QUuid& id) const;
    // Closes every terminal of the window, unregisters it and hands the
    // active role back to the main window; windowClosed() tells the views.
    void closeWindow(WindowModel* model);

    // ---- terminals ----
    // Whether the active window has room for another terminal (at most
    // four); otherwise the warning notice says so.
    bool canOpenTerminal();
    // Stops the terminal and takes it out of every holder.
    void close(TerminalSession* terminal);
    // A free terminal in the active window, in `folder` when that is a
    // folder, else in the home folder.
    void newTerminal(TerminalKind kind, const QString& folder);
    // Replaces the terminal by a fresh one with the same session id, name,
    // folder and command, in every holder, in the same tab and pane.
    void restart(TerminalSession* terminal);
    // Keeps `terminal` as the terminal of a listed session (the store takes
    // it; a terminal stored there before stays where it is).
    void setTerminal(const QString& sessionId, TerminalSession* terminal);
    // The listed session a terminal serves, if any.
    std::optional<SessionInfo> sessionOf(const TerminalSession* terminal) const;

    // ---- pending launches ----
    void loadPending();
    void track(const LaunchRecord& record, TerminalSession* terminal);
    // Inserts a launch without a terminal at the front (session creation).
    void addPending(PendingSession* pending);
    void removePending(const QString& id); // by id; writes lanzadas.json
    void savePending();                    // a failed write leaves the warning notice
    void matchPending();
    void recoverOrphanFolders();
    bool hasSavedCodexSession(const QString& folder) const;

    // ---- resuming, opening and exporting sessions (StoreResume.cpp,
    // StoreExport.cpp) ----
    // Brings a listed session back in an embedded terminal that runs the
    // tool's resume command in the user's login shell. `restart` replaces
    // the session's terminal by a fresh one instead of showing it; `split`
    // places a new terminal beside the focused pane; `model` (empty for the
    // tool's default) is handed to the tool; `replacing`, a terminal of the
    // active window, is stopped and the new terminal takes its place.
    // An archived session's file is put back first, on the pool: the
    // terminal then starts later, and `placed` (optional) runs once it is
    // in place (at once for a session in the tool's folder).
    void openTerminal(const SessionInfo& session, bool restart, bool split, const QString& model,
                      TerminalSession* replacing = nullptr, std::function<void()> placed = {});
    // The location (a local path) of the session's conversation file: the
    // tool's own file while it is there, else the archive copy. It may name
    // a file that does not exist.
    QString url(const SessionInfo& session) const;
    bool hasTerminal(const QString& sessionId) const;
    bool terminalRunning(const QString& sessionId) const;
    // Whether the detail for the sidebar selection shows the terminal tab.
    bool terminalTabActive(const std::optional<QString>& selection) const;
    // The smart runner whose "smart:" + session id is the selection.
    SmartRunner* smartRunner(const std::optional<QString>& selection) const;
    // The web address of an imported ChatGPT conversation.
    static std::optional<QUrl> chatGPTURL(const SessionInfo& session);
    // "Reanudar aquí": shows a terminal whose tool still runs, replaces one
    // back at the shell prompt, opens one otherwise.
    void resume(const SessionInfo& session);
    // Resumes in the session's own terminal or in the focused one (asking
    // first when a program runs there).
    void resumeHere(const SessionInfo& session);
    void openInSplit(const SessionInfo& session);
    // Resumes in the external terminal application through a script.
    void resumeExternal(const SessionInfo& session);
    // The command line to copy; empty when there is none.
    QString resumeCommand(const SessionInfo& session) const;
    // The Markdown hand-over text of a session.
    QString contextSummary(const SessionInfo& session) const;
    // Saves the summary and the whole transcript as a Markdown file chosen
    // in a save panel, then shows it in the file manager.
    void exportMarkdown(const SessionInfo& session);
    // Types `text` as one bracketed paste, without Return, into the AI tool
    // of a running terminal that works in `cwd`; false when none does.
    bool insertInChat(const QString& cwd, const QString& text);
    // ---- end of resuming, opening and exporting ----

Q_SIGNALS:
    void sessionsChanged();
    // Which sessions a replacement of the list or an organisation edit
    // changed; sent before sessionsChanged/orgChanged, never empty.
    void changedSessions(const SessionChanges& changes);
    void orgChanged();
    void loadingChanged();
    void lastBackupChanged();
    void progressChanged();
    void terminalsChanged();
    void chosenModelChanged();
    void needsAccessChanged();
    void noticeChanged();
    void tabsChanged();
    void toolsChanged();
    void pendingChanged();
    void selectRequestChanged();
    void smartChanged();
    // A rescan's result has been published (after matching and recovery).
    void rescanFinished();
    // The store's first rescan has read the scan cache and published its
    // list (not sent when there was no readable cache).
    void cacheRead();
    // listSettled() has become true.
    void listSettledChanged();
    // The files of a deleted session have gone to the Trash (or failed to,
    // the warning notice already posted).
    void deletionFinished(const QString& sessionId);
    // A Markdown export has been written (and shown) or has failed.
    void exportFinished(const QString& path);
    // A window model was unregistered: its platform window is to close.
    void windowClosed(WindowModel* model);
    // Another window became the one the user works in (also when the
    // active one closed and the main window took over).
    void activeChanged();

private:
    // Removes the temporaries of interrupted writes of the support folder's
    // own files (organisation, cache, launches, capture file, smart sessions).
    static void removeStaleTemporaries();
    // A smart session whose changes could not be written is the warning
    // notice.
    void watchSaves(SmartRunner* runner);
    // What follows a rescan's list: the tools it found, the launches it
    // lists, the orphan folders.
    void listPublished(const ToolCheck::Status& tools);
    void adopt(TerminalSession* terminal) { m_registry->adopt(terminal); }
    bool replaceHeld(const QObject* old, TerminalSession* now) { return m_registry->replaceHeld(old, now); }
    // Resuming (StoreResume.cpp): the folder a resumed session runs in, the
    // notice for a session that cannot be resumed, the browser for ChatGPT.
    QString workDir(const SessionInfo& session) const;
    void unsafeSession(const SessionInfo& session);
    void openChatGPT(const SessionInfo& session);
    // The session's Org name when not empty, else its displayTitle.
    QString sessionTitle(const SessionInfo& session) const;
    // openTerminal once the session's file is in the tool's folder.
    void placeTerminal(const SessionInfo& session, bool restart, bool split, const QString& model,
                       TerminalSession* replacing);
    // resumeExternal once the session's file is in the tool's folder.
    void writeResumeScript(const SessionInfo& session);
    QSet<QString> m_restoring; // session ids whose file is being put back
    // Steps 4 and 5 of resumeHere, once the target may be replaced.
    void resumeInto(const SessionInfo& session, TerminalSession* target, TerminalSession* own);

    QHash<QString, QString> m_chosenModel;
    bool m_needsAccess = false;
    bool m_listSettled = false;
    QHash<QString, DetailTab> m_tabs;
    ToolCheck::Status m_tools;
    std::optional<QString> m_selectRequest;
    QList<SmartRunner*> m_smart;
    QTimer* m_fastTimer = nullptr;
    QTimer* m_timer = nullptr;
    StorePlatform m_platform;
    // File work that must not hold the window: moves to the Trash, exports,
    // restores before a resume. The store waits for it when it goes.
    QThreadPool m_fileWork;
    // The pieces, made in this order (each may name those before it) and
    // let go in the reverse one.
    std::unique_ptr<Notices> m_notices;
    std::unique_ptr<OrgBook> m_orgBook;
    std::unique_ptr<TerminalRegistry> m_registry;
    std::unique_ptr<Launches> m_launches;
    std::unique_ptr<SessionCatalogue> m_catalogue;

    // ---- deleting sessions, new-session requests and the ChatGPT import
    // (StoreDelete.cpp, StoreRequests.cpp) ----
public:
    // Removes a conversation from the machine and from the store: closes
    // its terminal, moves its files (the tool's own and the archive's) to
    // the Trash under the archive lock, and forgets its organisation data,
    // its list entries and its scan-cache entries (both files rewritten).
    // A move that fails leaves the warning notice; the store forgets the
    // session all the same and the next rescan finds what was left.
    void deleteSession(const SessionInfo& session);
    // A "quorvantel://new?path=<folder>" address: the new-session sheet of
    // the active window, aimed at that folder; anything else is ignored.
    // While a sheet is shown or about to open, the folder waits (at most
    // `maxWaitingFolders` of them; later ones are dropped with a log line)
    // and gets its sheet once nothing is shown any more.
    void openNewSession(const QUrl& address);
    static constexpr int maxWaitingFolders = 16;
    int waitingFolders() const { return int(m_waitingFolders.size()); }
    // Opens the new-session sheet of the active window, 0.35 s from now
    // (the platform's presenter gets that window and its folder); dropped
    // while a visible window shows any sheet (a question, a panel, the
    // new-session sheet) or one is about to open.
    void presentNewSession();
    // Asks for a ChatGPT export (a ZIP or conversations.json), imports it
    // into the archive in the background and rescans.
    void importChatGPT();
    // The texts of the open panel that chooseExportFile shows.
    static QString importPanelMessage();
    static QString importPanelButton();

private:
    void rescanPublished();
    void importFinished(bool ok, int count, const QString& failure);
    // The import of a chosen file, once the panel has answered.
    void startImport(const QString& file);
    // The Markdown export into the chosen file, once the panel has answered.
    void writeExport(const SessionInfo& session, const QString& path);

    bool m_importing = false;
    bool m_sheetScheduled = false; // presentNewSession's sheet is about to open
    QStringList m_waitingFolders;  // handed-over folders waiting for a sheet
    QTimer* m_waitingTimer = nullptr;
    bool sheetInTheWay() const;
    void openNextWaiting();
    bool m_rescanDuringImport = false; // a rescan began before the import
    bool m_refreshAfterImport = false;
    bool m_refreshAfterRescan = false;
    // ---- end of deleting sessions, new-session requests and the import ----

    // ---- launching sessions (StoreLaunch.cpp) ----
public:
    // A new interactive session in the active window: refused with the
    // warning notice while that window holds four terminals; otherwise the
    // project folder (`folder`, else one named after the session under the
    // base folder) is made and, with `versioning`, put under git, on the
    // pool; then, back on the GUI thread, the tool starts in a new tab of
    // the active window, the launch waits at the front of the pending list
    // (lanzadas.json rewritten) and is selected. A folder that cannot be
    // made ends it with the warning notice: nothing started or recorded.
    // `done` (optional) runs on the GUI thread once it has ended either way.
    void createSession(const QString& name, const std::optional<QString>& folder, Source source, const QString& model,
                       bool versioning, std::function<void()> done = {});
    // A new smart-mode session (the sheet's smart modes): the folder is
    // made and, with `versioning`, put under git, on the pool; then the
    // session (a new upper-case id, created now, not autonomous, its
    // versioning flag from `versioning`) is saved, put at the front of the
    // smart sessions and selected. A folder that cannot be made ends it
    // with the warning notice and nothing recorded; a failed save warns
    // that the session will not be there after a restart. `done`
    // (optional) runs on the GUI thread at the end.
    void createSmartSession(const QString& name, const QString& folder, SmartMode mode, const Engine& complex,
                            const Engine& simple, bool versioning, std::function<void()> done = {});
    // Opens the launch's tool again in a new terminal, in place of its old
    // one when it still has one (no free slot needed then), else in the
    // active window: a saved Claude conversation is resumed; otherwise a new
    // conversation (a Claude launch under a new id, which lanzadas.json then
    // records) gets the request that rebuilds the project's context. That
    // request is built on the pool (it runs git); the terminal starts when
    // it is ready. `done` (optional) runs on the GUI thread at the end.
    void reopenPending(PendingSession* pending, std::function<void()> done = {});
    // Closes the launch's terminal and drops it from the list and from
    // lanzadas.json; its folder stays as it is. A folder of the default
    // base folder is remembered, so the next rescans do not bring it back
    // as an orphan until a listed session works in it.
    void forgetPending(PendingSession* pending);
    // "Recuperar contexto": types the request that rebuilds the project's
    // context (built on the pool: it runs git) into the launch's terminal
    // and submits it, but only while a program (the AI tool) holds that
    // terminal; at the shell prompt the request would run as commands, so
    // a warning notice says so and nothing is typed.
    void recoverContext(PendingSession* pending);
    // Another model for a listed session: a running Claude tool gets
    // "/model <id>" typed for the user to confirm with Return; a running
    // Codex tool is restarted with the model once the user agrees; anything
    // else is (re)opened with it. The choice is kept only when it reached a
    // terminal.
    void chooseModel(const SessionInfo& session, const QString& model);
    // Duplicates the conversation with the tool's fork command and runs the
    // copy beside the session's own terminal in the active window (opening
    // that one first when needed), as a pending launch.
    void openParallel(const SessionInfo& session, const QString& model);
    // Starts the other tool in the session's folder, handed the session's
    // summary, as a pending launch beside the focused pane.
    void openWithOtherAI(const SessionInfo& session, Source target);

private:
    // The ids of the listed sessions of `tool` in `cwd`, in list order.
    QStringList launchExclusions(Source tool, const QString& cwd) const;
    // Opens (or restarts, when `before` is its terminal) the session with
    // `model` and keeps the choice when a new terminal runs it.
    void switchModel(const SessionInfo& session, const QString& model, TerminalSession* before);
    // ---- end of launching sessions ----
};
