// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPointer>
#include <QThreadPool>

#include "StoreSupport.h"
#include "TerminalSupport.h"
#include "launch/PendingSession.h"
#include "terminals/TerminalSession.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

namespace {

// Checks how the store opens, closes, restarts and looks up terminals, and how it adds and removes
// windows. Cases reach a terminal through a window's workspace or build one by hand, then check
// that the tabs, the store's map of terminals and its pending launches agree about it. Closed and
// replaced terminals stop at once but are deleted later, so a case calls flushDeletes() before it
// expects a QPointer to be null.
const QString kLimit = QStringLiteral(
    "Solo se permiten 4 terminales abiertas a la vez en cada ventana. Cierra una o abre otra ventana en otra "
    "pantalla.");

// gtest builds a new fixture for each case, so no case sees the windows, terminals or notices of
// another's Store.
class StoreTerminals : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The wait comes before the store is destroyed with the fixture, and its result is ignored
        // so that a time-out still lets the terminals be stopped. Only terminals in a window's
        // tabs are reached here; a case that starts one outside a workspace must stop it itself.
        if (store) {
            waitForRescan(*store);
            for (WindowModel* w : store->windows())
                for (TerminalSession* t : w->workspace()->tabs())
                    t->stop();
        }
    }
    std::unique_ptr<Store> store = std::make_unique<Store>();
};

} // namespace

TEST_F(StoreTerminals, ActiveIsTheMainWindowUntilChanged)
{
    WindowModel* main = store->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->number(), 1);
    EXPECT_EQ(store->windows(), QList<WindowModel*>{main});
    EXPECT_EQ(store->active(), main);
    // Asked twice, because the question itself must not change the answer.
    EXPECT_EQ(store->active(), main);
    EXPECT_EQ(store->window(main->id()), main);
    // An unknown id gives null; it does not fall back on the main window.
    EXPECT_EQ(store->window(QUuid::createUuid()), nullptr);

    auto* extra = new WindowModel(2, QUuid::createUuid());
    store->registerWindow(extra);
    // The spy is made after registerWindow(), so it counts only what setActive() and closeWindow()
    // emit.
    QSignalSpy activeChanged(store.get(), &Store::activeChanged);
    store->setActive(extra);
    EXPECT_EQ(store->active(), extra);
    store->setActive(extra); // already the active one
    EXPECT_EQ(activeChanged.count(), 1);
    store->closeWindow(extra);
    EXPECT_EQ(store->active(), main);
    EXPECT_EQ(activeChanged.count(), 2); // the main window took over
    EXPECT_EQ(store->windows(), QList<WindowModel*>{main});
    store->closeWindow(main); // the main window's model stays
    EXPECT_EQ(store->windows(), QList<WindowModel*>{main});
}

TEST_F(StoreTerminals, NewTerminalsAndTheLimitOfFour)
{
    TerminalWorkspace* ws = store->active()->workspace();
    // The folder does not exist, so the terminal is expected to open in the home folder instead.
    store->newTerminal(TerminalKind::shell, Paths::home() + QLatin1String("/no-existe"));
    ASSERT_EQ(ws->tabs().size(), 1);
    TerminalSession* first = ws->tabs().first();
    // A terminal opened without a session carries the id "tab"; SessionOfATerminal builds its free
    // terminals with the same id.
    EXPECT_EQ(first->sessionId(), QStringLiteral("tab"));
    EXPECT_EQ(first->folder(), Paths::home());
    // A shell has no command at all, while the codex and claude kinds below carry their program's
    // name.
    EXPECT_FALSE(first->command().has_value());
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(store->terminals().isEmpty()); // a free terminal belongs to no conversation

    const QString folder = Sandbox::current().root();
    store->newTerminal(TerminalKind::codex, folder);
    EXPECT_EQ(ws->tabs().last()->command(), QStringLiteral("codex"));
    EXPECT_EQ(ws->tabs().last()->folder(), folder);
    store->newTerminal(TerminalKind::claude, folder);
    EXPECT_EQ(ws->tabs().last()->command(), QStringLiteral("claude"));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_TRUE(store->canOpenTerminal()); // three open: room for a fourth
    store->newTerminal(TerminalKind::shell, folder);
    ASSERT_EQ(ws->tabs().size(), 4);

    // The warning comes with the fourth terminal, which does open, and not first with a refused
    // fifth.
    EXPECT_FALSE(store->canOpenTerminal());
    EXPECT_EQ(store->notice(), kLimit);
    EXPECT_TRUE(store->noticeIsWarning());
    // Cleared first, so that the check after the fifth attempt proves the refusal posts the notice
    // again.
    store->dismissNotice();
    store->newTerminal(TerminalKind::claude, folder);
    EXPECT_EQ(ws->tabs().size(), 4);
    EXPECT_EQ(store->notice(), kLimit);
}

TEST_F(StoreTerminals, CloseTakesATerminalOutOfEveryHolder)
{
    store->newTerminal(TerminalKind::shell, Paths::home());
    TerminalWorkspace* ws = store->active()->workspace();
    QPointer<TerminalSession> t = ws->tabs().first();
    // With the tab it already has, the terminal now has three holders: the workspace, the id s1
    // and a pending launch. close() must clear them all.
    store->setTerminal(QStringLiteral("s1"), t);
    store->track(LaunchRecord(), t);
    PendingSession* pending = store->pending().first();
    ASSERT_EQ(pending->terminal(), t.data());

    store->close(t);
    // The process has ended but the object still exists, since its deletion waits for
    // flushDeletes(). That is why t can still be used here.
    EXPECT_FALSE(t->running());
    EXPECT_TRUE(store->terminals().isEmpty());
    EXPECT_EQ(pending->terminal(), nullptr);
    EXPECT_TRUE(ws->tabs().isEmpty());
    // The layout keeps at least one pane even when no tab is left to fill it.
    EXPECT_GE(ws->layout().count, 1);
    flushDeletes();
    EXPECT_TRUE(t.isNull());
}

TEST_F(StoreTerminals, ATerminalDeletedElsewhereLeavesNoHolder)
{
    auto* t = new TerminalSession(QStringLiteral("s1"));
    store->setTerminal(QStringLiteral("s1"), t);
    store->track(LaunchRecord(), t);
    QSignalSpy terminals(store.get(), &Store::terminalsChanged);
    // Deleted directly, without close(), so the store has to notice the destruction itself. It
    // must drop both the entry under s1 and the pointer in the pending launch, or each would
    // dangle.
    delete t;
    EXPECT_TRUE(store->terminals().isEmpty());
    EXPECT_EQ(store->pending().first()->terminal(), nullptr);
    // Two holders let go, but the change is announced once.
    EXPECT_EQ(terminals.count(), 1);
}

TEST_F(StoreTerminals, RestartKeepsEverythingButTheProcess)
{
    const QString folder = Sandbox::current().root();
    store->newTerminal(TerminalKind::shell, folder);
    store->newTerminal(TerminalKind::shell, folder);
    TerminalWorkspace* ws = store->active()->workspace();
    // A session's terminal with a command, in the first tab.
    auto* old = new TerminalSession(QStringLiteral("s1"));
    old->setName(QStringLiteral("Mi sesión"));
    // Without arguments cat waits for input, so the command does not end by itself while the case
    // runs.
    old->start(folder, QStringLiteral("cat"));
    store->setTerminal(QStringLiteral("s1"), old);
    store->track(LaunchRecord(), old);
    // Takes the place of the first plain shell, so the workspace still has two tabs and the
    // restart acts on index 0.
    ws->replace(ws->tabs().first(), old);
    // The uid and the process id are kept as values, to be compared with those of the replacement.
    const QUuid oldUid = old->uid();
    const int oldShell = old->shellPid();
    // Two panes; the restarted terminal is in the second, the focus in the first.
    ws->changeLayout([&](PaneLayout& l) { l.setCount(2, ws->uids()); });
    const std::optional<int> pane = ws->layout().slotOf(oldUid);
    // Without this, the later comparison of panes could pass with two empty optionals.
    ASSERT_TRUE(pane.has_value());
    // Shows the other tab, so that the focus check after the restart depends on restart() moving
    // the focus to the new terminal.
    ws->show(ws->tabs().last());
    QPointer<TerminalSession> gone = old;

    store->restart(old);
    TerminalSession* now = ws->tabs().first();
    // The old object is not deleted until flushDeletes(), so the new one cannot have been given
    // the same address and comparing the pointers is meaningful.
    ASSERT_NE(now, old);
    EXPECT_NE(now->uid(), oldUid);
    EXPECT_EQ(now->sessionId(), QStringLiteral("s1"));
    EXPECT_EQ(now->name(), QStringLiteral("Mi sesión"));
    EXPECT_EQ(now->folder(), folder);
    EXPECT_EQ(now->command(), QStringLiteral("cat"));
    EXPECT_TRUE(now->running());
    EXPECT_NE(now->shellPid(), oldShell);
    EXPECT_EQ(ws->focused(), now);
    // The uid is new, so the layout must have put it in the slot where the old uid was.
    EXPECT_EQ(ws->layout().slotOf(now->uid()), pane);
    EXPECT_EQ(ws->layout().count, 2);
    EXPECT_EQ(ws->tabs().size(), 2);
    // Both the map and the pending launch must point to the replacement; a holder left behind
    // would keep a terminal that is about to be deleted.
    EXPECT_EQ(store->terminals().value(QStringLiteral("s1")), now);
    EXPECT_EQ(store->pending().first()->terminal(), now);
    EXPECT_FALSE(gone->running());
    flushDeletes();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(StoreTerminals, OperationsActOnTheWindowThatOwnsTheTerminal)
{
    auto* extra = new WindowModel(2, QUuid::createUuid());
    store->registerWindow(extra);
    // newTerminal() opens in the active window, so switching it puts two terminals in the extra
    // window and one in the main one. The main window then stays active while the extra window's
    // terminals are restarted and closed.
    store->setActive(extra);
    store->newTerminal(TerminalKind::shell, Paths::home());
    store->newTerminal(TerminalKind::codex, Paths::home());
    store->setActive(store->mainWindow());
    store->newTerminal(TerminalKind::shell, Paths::home());
    TerminalSession* inExtra = extra->workspace()->tabs().first();
    EXPECT_EQ(store->owner(inExtra), extra);
    EXPECT_EQ(store->owner(store->mainWindow()->workspace()->tabs().first()), store->mainWindow());

    store->restart(inExtra);
    EXPECT_EQ(extra->workspace()->tabs().size(), 2);
    EXPECT_EQ(store->mainWindow()->workspace()->tabs().size(), 1);
    // Fetched again, because the restart put another object in the first tab and inExtra is the
    // replaced one.
    store->close(extra->workspace()->tabs().first());
    EXPECT_EQ(extra->workspace()->tabs().size(), 1);
    EXPECT_EQ(store->mainWindow()->workspace()->tabs().size(), 1);

    QPointer<TerminalSession> last = extra->workspace()->tabs().first();
    QSignalSpy closed(store.get(), &Store::windowClosed);
    // Made active so that closing it also has to hand the active role back to the main window.
    store->setActive(extra);
    store->closeWindow(extra);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(store->active(), store->mainWindow());
    flushDeletes();
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(store->mainWindow()->workspace()->tabs().size(), 1);
}

TEST_F(StoreTerminals, SessionOfATerminal)
{
    // The first rescan must be over, or its result could replace the list set by hand below.
    ASSERT_TRUE(waitForRescan(*store));
    const QString folder = Sandbox::current().root();
    auto* free = new TerminalSession(QStringLiteral("tab"));
    free->start(folder, QStringLiteral("codex"));
    const QDateTime at = free->startedAt();
    // Source and mtime are the same in every record, so only the start, the folder and the id can
    // decide the match.
    const auto codex = [&](const QString& id, std::optional<QDateTime> start, const QString& cwd) {
        SessionInfo s;
        s.id = id;
        s.source = Source::codex;
        s.cwd = cwd;
        s.start = start;
        s.mtime = at;
        return s;
    };
    // Against the terminal's start, a session begun 3 s earlier still matches and one begun 6 s
    // earlier does not. No start, or another folder, rules a record out. "later", 120 s after,
    // also qualifies but loses to "just-before".
    ScanCacheMap cache{
        {QStringLiteral("/1"), codex(QStringLiteral("later"), at.addSecs(120), folder)},
        {QStringLiteral("/2"), codex(QStringLiteral("just-before"), at.addSecs(-3), folder)},
        {QStringLiteral("/3"), codex(QStringLiteral("too-early"), at.addSecs(-6), folder)},
        {QStringLiteral("/4"), codex(QStringLiteral("no-start"), std::nullopt, folder)},
        {QStringLiteral("/5"), codex(QStringLiteral("elsewhere"), at, folder + QLatin1String("/x"))},
    };
    store->setCache(cache);
    ASSERT_TRUE(store->sessionOf(free));
    EXPECT_EQ(store->sessionOf(free)->id, QStringLiteral("just-before"));

    // A session with a terminal of its own is not taken.
    auto* own = new TerminalSession(QStringLiteral("just-before"));
    // Once "just-before" has its own terminal, the free one gets the remaining candidate, "later".
    store->setTerminal(QStringLiteral("just-before"), own);
    EXPECT_EQ(store->sessionOf(free)->id, QStringLiteral("later"));
    EXPECT_EQ(store->sessionOf(own)->id, QStringLiteral("just-before"));
    // Held under an id that is no longer listed: nothing, without looking further.
    auto* stale = new TerminalSession(QStringLiteral("x"));
    store->setTerminal(QStringLiteral("gone"), stale);
    EXPECT_FALSE(store->sessionOf(stale));
    // Held under an id listed twice: the first record, as a walk of the list
    // finds it, right after the list changes and once its places are made.
    auto* twin = new TerminalSession(QStringLiteral("twin"));
    store->setTerminal(QStringLiteral("twin"), twin);
    QList<SessionInfo> twins = store->sessions();
    // The twins' folders differ from the free terminal's, so they cannot become candidates for it
    // although they start at the same moment.
    twins.prepend(codex(QStringLiteral("twin"), at, folder + QLatin1String("/uno")));
    twins.append(codex(QStringLiteral("twin"), at, folder + QLatin1String("/dos")));
    listInOrder(*store, twins);
    for (int settled = 0; settled < 2; ++settled) {
        ASSERT_TRUE(store->sessionOf(twin)) << settled;
        EXPECT_EQ(store->sessionOf(twin)->cwd, folder + QLatin1String("/uno")) << settled;
        EXPECT_EQ(store->sessionOf(own)->id, QStringLiteral("just-before")) << settled;
        EXPECT_EQ(store->sessionOf(free)->id, QStringLiteral("later")) << settled;
        // Lets work on the global pool finish, so the second round asks the same questions once
        // that is done.
        QThreadPool::globalInstance()->waitForDone();
    }
    // A plain shell, and a pending launch's terminal, serve no listed session.
    auto* shell = new TerminalSession(QStringLiteral("tab"));
    shell->start(folder, std::nullopt);
    EXPECT_FALSE(store->sessionOf(shell));
    // Until now this terminal matched "later"; being tied to a pending launch alone takes the
    // match away.
    store->track(LaunchRecord(), free);
    EXPECT_FALSE(store->sessionOf(free));
    // Neither terminal is in a window's tabs, so TearDown() would not stop them.
    free->stop();
    shell->stop();
    delete shell;
}

TEST_F(StoreTerminals, NewWindowsUpToTheNumberOfScreens)
{
    const QString refusal = QStringLiteral(
        "Solo puedes abrir tantas ventanas como pantallas tienes conectadas (1). Cada ventana permite hasta 4 "
        "terminales.");
    // The arguments act as screens, then open windows: one open on one screen leaves no room.
    EXPECT_EQ(store->openNewWindow(1, 1), nullptr);
    EXPECT_EQ(store->notice(), refusal);
    EXPECT_TRUE(store->noticeIsWarning());
    EXPECT_EQ(store->windows().size(), 1);
    EXPECT_EQ(store->openNewWindow(0, 1), nullptr); // no screen reported counts as one

    // The main window closed: a window numbered 2 opens.
    WindowModel* second = store->openNewWindow(1, 0);
    // Here 0 windows count as open although windows() still lists the main model, so the limit
    // follows the number passed in and not that list.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->number(), 2);
    EXPECT_EQ(second->title(), QStringLiteral("Quorvantel AI Pro · Ventana 2"));
    // Two open on three screens leaves room for one, and with 1 and 2 in use it gets number 3.
    WindowModel* third = store->openNewWindow(3, 2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->number(), 3);
    EXPECT_EQ(store->window(third->id()), third);
    store->closeWindow(second);
    WindowModel* again = store->openNewWindow(3, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->number(), 2); // a freed number is given again
    // The main model, number 3 and the new number 2.
    EXPECT_EQ(store->windows().size(), 3);
}
