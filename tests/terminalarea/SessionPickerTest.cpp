// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPointer>

#include "SidebarSupport.h"
#include "terminalarea/SessionPicker.h"
#include "smart/SmartSession.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

// The session picker over a store listing made-up sessions, with real
// terminals where a session has one.

namespace {

// Checks which sessions the picker offers, how their rows look and what picking one does. Tests
// fill the store with made-up sessions through list(), adjust them with setOrg, setTerminal or
// addSmart, and read SessionPicker's sessions or rows for a search text. The picking tests then
// look at the workspace's tabs and panes and at the terminal the store holds for the session.
// Terminals left in tabs are real processes, so TearDown stops them.
class Picker : public SidebarStore
{
protected:
    void TearDown() override
    {
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
    }

    // Sessions numbered from newest (0) to oldest.
    SessionInfo numbered(int i, Source source = Source::claude)
    {
        // The number is padded to three digits, so 7 becomes "s007".
        SessionInfo s = session(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), source,
                                Sandbox::current().root(), QStringLiteral("prompt %1").arg(i));
        // Session 0 is one minute old and session 89 ninety minutes, so none lies in the future.
        // The one-minute steps far outweigh the time that passes between two calls.
        s.mtime = QDateTime::currentDateTimeUtc().addSecs(-60 * (i + 1));
        return s;
    }

    // Keeps the order of the list, so comparing ids also checks the sorting.
    static QStringList ids(const QList<SessionInfo>& list)
    {
        QStringList out;
        for (const SessionInfo& s : list)
            out << s.id;
        return out;
    }
};

} // namespace

TEST_F(Picker, TextsOfTheField)
{
    EXPECT_EQ(SessionPicker::placeholder(), QStringLiteral("Buscar sesión…"));
    EXPECT_EQ(SessionPicker::emptyText(), QStringLiteral("No hay sesiones que coincidan."));
}

TEST_F(Picker, ListOrderWithoutChatGPTAndAtMostEighty)
{
    QList<SessionInfo> all;
    // In every ten, number 5 is from ChatGPT, the other odd ones from Codex and the even ones from
    // Claude. Of the 90, 9 are ChatGPT's and 81 can be offered, one more than the limit.
    for (int i = 0; i < 90; ++i)
        all << numbered(i, i % 10 == 5 ? Source::chatgpt : i % 2 ? Source::codex : Source::claude);
    list(all);
    setOrg(QStringLiteral("s060"), [](Org& o) { o.pinned = true; });

    const QList<SessionInfo> shown = SessionPicker::sessions(*store, QString());
    ASSERT_EQ(shown.size(), SessionPicker::kLimit);
    EXPECT_EQ(shown.first().id, QStringLiteral("s060")); // pinned first
    QStringList expected{QStringLiteral("s060")};
    // After the pinned s060 there is room for 79 of the 80 other eligible sessions, so the oldest,
    // s089, drops out.
    for (int i = 0; i < 90 && expected.size() < 80; ++i)
        if (i % 10 != 5 && i != 60)
            expected << QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(ids(shown), expected);
    EXPECT_EQ(SessionPicker::rows(*store, QString()).size(), 80);

    // 81 matching sessions of the tools: still 80.
    QList<SessionInfo> tools;
    for (int i = 0; i < 81; ++i)
        tools << numbered(i);
    list(tools);
    EXPECT_EQ(SessionPicker::sessions(*store, QString()).size(), 80);
}

TEST_F(Picker, SearchArchivedAndSmartSessions)
{
    SessionInfo a = numbered(0);
    // The word goes into both the first prompt and the prompt list, so the search can find it in
    // either.
    a.firstPrompt = QStringLiteral("arreglar el tejado");
    a.prompts = {a.firstPrompt};
    SessionInfo chat = numbered(1, Source::chatgpt);
    chat.firstPrompt = QStringLiteral("receta de paella");
    chat.prompts = {chat.firstPrompt};
    SessionInfo archived = numbered(2);
    SessionInfo owned = numbered(3);
    list({a, chat, archived, owned, numbered(4)});
    setOrg(archived.id, [](Org& o) {
        o.status = Status::archivada;
        o.statusSet = true;
    });
    SmartSession smart;
    smart.name = QStringLiteral("Ahorro");
    // A session that belongs to a smart session is kept out of the picker, so s003 must not
    // appear.
    smart.claudeSessionIds = {owned.id};
    store->addSmart(new SmartRunner(smart));

    // Of the five, s001 is ChatGPT's, s002 is archived and s003 belongs to the smart session,
    // which leaves s000 and s004.
    EXPECT_EQ(ids(SessionPicker::sessions(*store, QString())), (QStringList{a.id, QStringLiteral("s004")}));
    EXPECT_EQ(ids(SessionPicker::sessions(*store, QStringLiteral("tejado"))), QStringList{a.id});
    // Only a ChatGPT conversation matches, or nothing does: the empty text is shown.
    EXPECT_TRUE(SessionPicker::rows(*store, QStringLiteral("paella")).isEmpty());
    EXPECT_TRUE(SessionPicker::rows(*store, QStringLiteral("zzzz-nada")).isEmpty());
}

TEST_F(Picker, RowsShowNameProjectAndTerminalState)
{
    const SessionInfo running = numbered(0);
    const SessionInfo ended = numbered(1);
    SessionInfo plain = numbered(2);
    list({running, ended, plain});
    setOrg(running.id, [](Org& o) { o.name = QStringLiteral("Mi tejado"); });

    store->newTerminal(TerminalKind::shell, Sandbox::current().root());
    store->newTerminal(TerminalKind::shell, Sandbox::current().root());
    TerminalWorkspace* ws = store->active()->workspace();
    ASSERT_EQ(ws->tabs().size(), 2);
    store->setTerminal(running.id, ws->tabs()[0]);
    TerminalSession* gone = ws->tabs()[1];
    // Linked before it is stopped, so the session still has a terminal when its process has ended.
    // That is the case between a running terminal and none.
    store->setTerminal(ended.id, gone);
    gone->stop();
    ASSERT_TRUE(waitFor([&] { return !gone->running(); }, 15000));

    const QList<SessionPicker::Row> rows = SessionPicker::rows(*store, QString());
    // Stops the test here on a wrong count, since the loop below indexes three rows.
    ASSERT_EQ(rows.size(), 3);
    struct Expect
    {
        QString id, icon, colour, name;
    };
    // Newest first, as nothing is pinned. A linked terminal gives the terminal icon even after it
    // ended; the green needs a running process. The name set by the user wins over the session's
    // own title.
    const Expect expected[] = {
        {running.id, QStringLiteral("terminal.fill"), QStringLiteral("green"), QStringLiteral("Mi tejado")},
        {ended.id, QStringLiteral("terminal.fill"), QStringLiteral("secondary"), ended.displayTitle()},
        {plain.id, QStringLiteral("bubble.left"), QStringLiteral("secondary"), plain.displayTitle()},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].session.id, expected[i].id);
        EXPECT_EQ(rows[i].icon, expected[i].icon) << i;
        EXPECT_EQ(rows[i].iconColour, expected[i].colour) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].project, rows[i].session.projectName());
        EXPECT_FALSE(rows[i].project.isEmpty());
    }
}

TEST_F(Picker, PickingOpensTheSessionInTheChosenEmptyPane)
{
    const SessionInfo s = numbered(0);
    list({s});
    TerminalWorkspace* ws = store->active()->workspace();
    store->newTerminal(TerminalKind::shell, Sandbox::current().root());
    // One tab spread over three panes leaves the last one empty, which the assertions confirm
    // before the session is opened there.
    ws->changeLayout([&](PaneLayout& l) { l.setCount(3, ws->uids()); });
    ASSERT_EQ(ws->layout().count, 3);
    ASSERT_FALSE(ws->layout().paneSlots[2].has_value());

    // Panes count from 0, so 2 is the third. Opening there also moves the focus to that pane.
    SessionPicker::openInPane(*store, *ws, 2, s);
    TerminalSession* opened = store->terminals().value(s.id);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ws->layout().paneSlots[2], opened->uid());
    EXPECT_EQ(ws->layout().focus, 2);
    // The shell and the newly opened session.
    EXPECT_EQ(ws->tabs().size(), 2);

    // Picking it again from the tab bar brings the same terminal forward.
    ws->changeLayout([](PaneLayout& l) { l.focus = 0; });
    SessionPicker::open(*store, s);
    EXPECT_EQ(store->terminals().value(s.id), opened);
    // Still two tabs: a session that already has a terminal is shown again, not started twice.
    EXPECT_EQ(ws->tabs().size(), 2);
    EXPECT_EQ(ws->layout().focused(), opened->uid());
}

TEST_F(Picker, PickingFromTheTabBarOpensANewTab)
{
    const SessionInfo s = numbered(0, Source::codex);
    list({s});
    // The session has no terminal yet, so opening it adds a tab to the active window.
    SessionPicker::open(*store, s);
    TerminalWorkspace* ws = store->active()->workspace();
    ASSERT_EQ(ws->tabs().size(), 1);
    TerminalSession* t = ws->tabs().first();
    EXPECT_EQ(t->sessionId(), s.id);
    ASSERT_TRUE(t->command().has_value());
    EXPECT_TRUE(t->command()->startsWith(QLatin1String("codex"))); // the tool's own default model
    // The surrounding spaces match -m as a separate argument, not as part of a longer word.
    EXPECT_FALSE(t->command()->contains(QLatin1String(" -m ")));
}
