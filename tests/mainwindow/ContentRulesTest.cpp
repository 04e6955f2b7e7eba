// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include "Sandbox.h"
#include "SidebarSupport.h"
#include "mainwindow/ContentRules.h"
#include "workspace/EditorPanel.h"

using namespace Qt::StringLiterals;
using ContentRules::Detail;

using ContentRulesStore = SidebarStore;

// Checks the decisions behind the content area apart from any window: what a selection request
// does, which detail belongs to a selection, which folder the editor opens, and how screenshot
// values are read. selectRequest and the screenshot helpers work on plain values. detail and
// editorCwd look things up in the store, so their tests fill it through the fixture, change the
// list and ask again with the same id.
TEST(ContentRules, SelectionRequestsByWindowKindAndCurrentSelection)
{
    const std::optional<QString> none;
    struct Case
    {
        bool active;
        std::optional<QString> current;
        std::optional<QString> request;
        // The selection the window ends up with, then whether the request is to be cleared.
        ContentRules::RequestOutcome expected;
    };
    const QString pending = u"pending:6d3c1c9e-2a55-4f4e-9a1f-2b3c4d5e6f70"_s;
    // Pending launches and smart runs replace whatever is selected, while a plain session is taken
    // only over an empty or pending selection: with "s2" open, a request for "s1" leaves "s2" but
    // is used up. An inactive window keeps its selection and answers false, which leaves the
    // request for the active window to handle.
    const QList<Case> cases{
        {true, none, u"s1"_s, {u"s1"_s, true}},
        {true, pending, u"s1"_s, {u"s1"_s, true}},
        {true, u"s2"_s, u"s1"_s, {u"s2"_s, true}}, // another session stays, request cleared
        {true, u"s2"_s, pending, {pending, true}},
        {true, u"s2"_s, u"smart:abc"_s, {u"smart:abc"_s, true}},
        {false, none, u"s1"_s, {none, false}}, // another window: left alone
        {false, pending, u"smart:abc"_s, {pending, false}},
        {true, u"s2"_s, none, {u"s2"_s, false}}, // a change to none does nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentRules::selectRequest(c.active, c.current, c.request), c.expected)
            << c.active << " " << c.current.value_or(u"-"_s).toStdString() << " "
            << c.request.value_or(u"-"_s).toStdString();
}

TEST_F(ContentRulesStore, DetailFollowsTheSelectionAndADeletedSessionGivesThePlaceholder)
{
    const QString root = Sandbox::current().root();
    list({session(u"s1"_s, Source::claude, root, u"hola"_s)});
    PendingSession* p = pending(u"Lanzada"_s, root);
    SmartRunner* r = smart(u"Lista"_s);
    EXPECT_EQ(ContentRules::detail(*store, std::nullopt), Detail{});
    EXPECT_EQ(ContentRules::detail(*store, p->id()), (Detail{Detail::Kind::pending, p->id()}));
    // A smart run is selected by its list id, but the detail carries the bare session id.
    EXPECT_EQ(ContentRules::detail(*store, r->session().listId()), (Detail{Detail::Kind::smart, r->session().id}));
    EXPECT_EQ(ContentRules::detail(*store, u"s1"_s), (Detail{Detail::Kind::session, u"s1"_s}));
    // The selection still says "s1"; with the session out of the list, the same question now gives
    // the empty detail.
    list({});
    EXPECT_EQ(ContentRules::detail(*store, u"s1"_s), Detail{});
}

TEST_F(ContentRulesStore, EditorFolderLeavesOutChatGPTTheHomeInAnySpellingAndMissingFolders)
{
    const QString home = Sandbox::current().root() + u"/casa"_s;
    const QString project = home + u"/proyecto"_s;
    ASSERT_TRUE(QDir().mkpath(project));
    // A link to the home folder has a different text but leads to the same place, so comparing
    // paths as strings would let "home3" through.
    const QString link = Sandbox::current().root() + u"/enlace-a-casa"_s;
    ASSERT_TRUE(QFile::link(home, link));
    // "home1" and "home2" spell the home with a trailing slash and with "/.", "gone" names a
    // folder that was not made, and "blank" has none. "chat" shares its folder with "code", so its
    // source alone rules it out.
    list({
        session(u"code"_s, Source::claude, project, u"a"_s),
        session(u"chat"_s, Source::chatgpt, project, u"b"_s),
        session(u"home1"_s, Source::codex, home + u"/"_s, u"c"_s),
        session(u"home2"_s, Source::codex, home + u"/."_s, u"d"_s),
        session(u"home3"_s, Source::claude, link, u"e"_s),
        session(u"gone"_s, Source::claude, home + u"/borrada"_s, u"f"_s),
        session(u"blank"_s, Source::claude, QString(), u"g"_s),
    });
    const struct
    {
        QString id;
        std::optional<QString> folder;
    } cases[] = {
        {u"code"_s, project},       {u"chat"_s, std::nullopt}, {u"home1"_s, std::nullopt}, {u"home2"_s, std::nullopt},
        {u"home3"_s, std::nullopt}, {u"gone"_s, std::nullopt}, {u"blank"_s, std::nullopt}, {u"nadie"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentRules::editorCwd(*store, c.id, home), c.folder) << c.id.toStdString();
    EXPECT_EQ(ContentRules::editorCwd(*store, std::nullopt, home), std::nullopt);

    // A new list, reordered and with one folder changed: read from the list
    // held now, right after the change and once the store has settled.
    const QString other = home + u"/otro"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    // Drains the thread pool so that no work queued there for the first list is still running when
    // the second arrives.
    QThreadPool::globalInstance()->waitForDone();
    // "code" moves from first to last and gets another folder, "chat" is now a claude session and
    // so may have one, and "home1" is gone. An answer remembered by position or from the old list
    // would show up as wrong.
    list({
        session(u"blank"_s, Source::claude, QString(), u"g"_s),
        session(u"chat"_s, Source::claude, project, u"b"_s),
        session(u"code"_s, Source::claude, other, u"a"_s),
    });
    // The first round asks right after the change, the second once the pool is idle; both must
    // agree.
    for (int settled = 0; settled < 2; ++settled) {
        EXPECT_EQ(ContentRules::editorCwd(*store, u"code"_s, home), other) << settled;
        EXPECT_EQ(ContentRules::editorCwd(*store, u"chat"_s, home), project) << settled;
        EXPECT_EQ(ContentRules::editorCwd(*store, u"home1"_s, home), std::nullopt) << settled;
        EXPECT_EQ(ContentRules::detail(*store, u"home1"_s), Detail{}) << settled;
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST(ContentRules, ScreenshotValues)
{
    EXPECT_EQ(ContentRules::shotFrame(u"1280x800"_s), QSize(1280, 800));
    // Exactly two numbers are accepted; a third part voids the value instead of being ignored.
    EXPECT_EQ(ContentRules::shotFrame(u"1280x800x3"_s), std::nullopt);
    EXPECT_EQ(ContentRules::shotFrame(u"x"_s), std::nullopt);
    EXPECT_EQ(ContentRules::shotFrame(u"1280xx800"_s), QSize(1280, 800)); // empty parts are dropped
    EXPECT_EQ(ContentRules::shotFrame(QString()), std::nullopt);
    EXPECT_EQ(ContentRules::defaultShotSize(), QSize(1480, 860));
    EXPECT_EQ(ContentRules::shotTab(u"2"_s), 2);
    EXPECT_EQ(ContentRules::shotTab(u"dos"_s), std::nullopt);
    // The path is quoted like a model name, so a quote in it survives. The long sleep keeps the
    // command from ending once the text is printed.
    EXPECT_EQ(ContentRules::shotTerminalCommand(u"/tmp/it's.txt"_s), u"cat '/tmp/it'\\''s.txt'; sleep 3600"_s);
}
