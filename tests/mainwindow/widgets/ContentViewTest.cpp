// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QTest>

#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/DemoData.h"
#include "SidebarSupport.h"
#include "mainwindow/widgets/ContentView.h"
#include "mainwindow/widgets/MissingToolsBanner.h"
#include "mainwindow/widgets/WindowBinding.h"
#include "sidebar/widgets/ScrollBox.h"
#include "sidebar/widgets/SidebarView.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Puts ContentView into real windows and checks what the user sees: the detail, the missing-tools
// banner, the sidebar and editor pane, closing, and placement on a second screen. Tests typically
// set the tool status and the session list in the store, build a window with windowFor, change the
// store or the view, and let events run before they read the widgets. Views and store share state
// through the WindowModel, so the windows have to go before the store does. The two-screen case
// runs in a child process with its own screen layout.
class ContentViewTest : public SidebarStore
{
protected:
    // The views are built on a reference to the store, so the windows are destroyed before the
    // base class tears it down.
    void TearDown() override
    {
        windows.clear();
        SidebarStore::TearDown();
    }

    // Shows the window and runs events once, so layout and queued updates are done before a test
    // looks at it. The fixture owns the window and the window owns its content; the returned
    // pointer holds until windows is cleared.
    QMainWindow* windowFor(WindowModel* model, ContentView::Hooks hooks = {})
    {
        auto w = std::make_unique<QMainWindow>();
        auto* content = new ContentView(*store, model, hooks);
        w->setCentralWidget(content);
        w->resize(1280, 800);
        w->show();
        QApplication::processEvents();
        windows.push_back(std::move(w));
        return windows.back().get();
    }

    // Gives null if the central widget is not a ContentView.
    static ContentView* content(QMainWindow* w) { return qobject_cast<ContentView*>(w->centralWidget()); }

    // One tool installed and signed in is enough to keep the banner away, so tests about other
    // things start from this status.
    static ToolCheck::Status ready()
    {
        ToolCheck::Status s;
        s.claudePath = u"/usr/bin/claude"_s;
        s.claudeSignedIn = true;
        return s;
    }

    std::vector<std::unique_ptr<QMainWindow>> windows;
};

} // namespace

TEST_F(ContentViewTest, TheDetailFollowsTheSelectionAndADeletedSessionShowsThePlaceholder)
{
    store->setTools(ready());
    list({session(u"s1"_s, Source::claude, Sandbox::current().root(), u"hola"_s)});
    // Counts the calls of the detail hook, to tell a detail that is updated from one that is built
    // anew.
    int built = 0;
    ContentView::Hooks hooks;
    hooks.detail = [&](const ContentRules::Detail& d, WindowModel*) {
        ++built;
        auto* w = new QLabel(d.id);
        w->setTextFormat(Qt::PlainText);
        return w;
    };
    ContentView* c = content(windowFor(store->mainWindow(), hooks));
    // With nothing selected the view shows its own placeholder. The count of 1 after the first
    // selection shows that the hook was not asked for it.
    EXPECT_EQ(c->detailView()->objectName(), u"placeholder"_s);
    c->setSelection(u"s1"_s);
    EXPECT_EQ(c->shownDetail().kind, ContentRules::Detail::Kind::session);
    EXPECT_EQ(built, 1);
    // Shown at once, at its place, so the frame asked for paints it whole.
    EXPECT_TRUE(c->detailView()->isVisible());
    // Read without running events in between: the detail has to fill its place by the time
    // setSelection returns, not after a later layout pass.
    EXPECT_EQ(c->detailView()->geometry(), c->detailView()->parentWidget()->contentsRect());
    // A rescan that keeps the session updates the detail in place.
    list({session(u"s1"_s, Source::claude, Sandbox::current().root(), u"hola otra vez"_s)});
    // The store's change may reach the view through queued events, so they run before the count is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(built, 1);
    list({});
    QApplication::processEvents();
    EXPECT_EQ(c->detailView()->objectName(), u"placeholder"_s);
}

TEST_F(ContentViewTest, OnlyTheActiveWindowTakesASelectionRequestAndClearsIt)
{
    store->setTools(ready());
    const QString root = Sandbox::current().root();
    list({session(u"s1"_s, Source::claude, root, u"uno"_s), session(u"s2"_s, Source::claude, root, u"dos"_s)});
    // The first argument is the number of screens: with 1 the store refuses, as
    // DISABLED_OnTwoScreens shows, so the tests pass 2 whatever the real count.
    WindowModel* extra = store->openNewWindow(2, 1);
    ASSERT_TRUE(extra);
    ContentView* main = content(windowFor(store->mainWindow()));
    ContentView* other = content(windowFor(extra));
    store->setActive(extra);
    // Left empty on purpose: the main window would accept "s1" if it were active, so its staying
    // empty shows that being inactive is what holds it back.
    main->setSelection(std::nullopt);
    store->setSelectRequest(u"s1"_s);
    QApplication::processEvents();
    EXPECT_EQ(other->selection(), u"s1"_s);
    EXPECT_EQ(main->selection(), std::nullopt);
    EXPECT_EQ(store->selectRequest(), std::nullopt);
    // A session the user reads stays; the request is still cleared.
    store->setSelectRequest(u"s2"_s);
    QApplication::processEvents();
    EXPECT_EQ(other->selection(), u"s1"_s);
    EXPECT_EQ(store->selectRequest(), std::nullopt);
}

TEST_F(ContentViewTest, TheBannerSaysWhatIsMissingAndChecksAgainOffTheGuiThread)
{
    ContentView* c = content(windowFor(store->mainWindow()));
    MissingToolsBanner* banner = c->banner();
    struct Case
    {
        ToolCheck::Status status;
        QString title;
        bool links;
    };
    // Four ways to lack a tool: nothing found, just the Claude folder left from earlier use, codex
    // signed out, and both tools signed out.
    ToolCheck::Status none;
    ToolCheck::Status folder;
    folder.claudeFolder = true;
    ToolCheck::Status codexOut;
    codexOut.codexPath = u"/usr/bin/codex"_s;
    codexOut.codexSignedIn = false;
    ToolCheck::Status bothOut = codexOut;
    bothOut.claudePath = u"/usr/bin/claude"_s;
    bothOut.claudeSignedIn = false;
    // The install links appear while no tool is installed; once one is there and merely signed
    // out, they are hidden.
    const QList<Case> cases{
        {folder, u"Claude Code y Codex no están instalados: solo puedes ver tus sesiones antiguas"_s, true},
        {none, u"No encontramos Claude Code ni Codex (ChatGPT) en este equipo"_s, true},
        {codexOut, u"Codex está instalado, pero no has iniciado sesión"_s, false},
        {bothOut, u"Claude Code y Codex están instalados, pero no has iniciado sesión"_s, false},
    };
    for (const Case& k : cases) {
        store->setTools(k.status);
        QApplication::processEvents();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->titleLabel()->text(), k.title);
        EXPECT_EQ(banner->links()->isVisible(), k.links);
    }
    store->setTools(bothOut);
    banner->checkButton()->click();
    // Read straight after the click, before any event runs: the button must show the wait at once
    // and refuse a second click.
    EXPECT_EQ(banner->checkButton()->text(), u"Buscando…"_s);
    EXPECT_FALSE(banner->checkButton()->isEnabled());
    // The check ends by itself in the background; its length depends on the tools of the machine,
    // hence the generous limit.
    ASSERT_TRUE(waitFor([&] { return !banner->checking(); }, 60000));
    // What the check finds depends on the machine too, so both ends are accepted: the banner is
    // gone, or the button offers the search again.
    EXPECT_TRUE(!banner->isVisible() || banner->checkButton()->text() == u"Buscar de nuevo"_s);
    store->setTools(ready());
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(ContentViewTest, TheBannerInstallsTheExampleSessionsAndOffersThemAgainOnceRemoved)
{
    ContentView* c = content(windowFor(store->mainWindow()));
    store->setTools(ToolCheck::Status{});
    QApplication::processEvents();
    MissingToolsBanner* banner = c->banner();
    ASSERT_TRUE(banner->isVisible());
    QPushButton* examples = banner->examplesButton();
    EXPECT_TRUE(examples->isVisible());
    EXPECT_EQ(examples->text(), u"Probar con sesiones de ejemplo"_s);
    EXPECT_EQ(examples->accessibleName(), u"Probar con sesiones de ejemplo"_s);
    // Counts just the three example ids, so other sessions in the list do not disturb it. Each
    // comparison adds 0 or 1, which makes 3 the complete set.
    const auto listed = [&] {
        int n = 0;
        for (const SessionInfo& s : store->sessions())
            n += s.id == QLatin1String(DemoData::claudeId) || s.id == QLatin1String(DemoData::codexId)
                 || s.id == QLatin1String(DemoData::chatgptId);
        return n;
    };
    examples->click();
    ASSERT_TRUE(waitFor([&] { return listed() == 3; }, 120000));
    EXPECT_TRUE(DemoData::isInstalled());
    // With the examples in place their button goes, but the banner stays, because the tools are
    // still missing.
    EXPECT_TRUE(waitFor([&] { return !examples->isVisible(); }));
    EXPECT_TRUE(banner->isVisible());

    // Removed (as the settings do): listed no more, and offered again.
    DemoData::remove();
    // The store drops the examples through a rescan, so one is asked for and its result awaited.
    store->refreshWhenIdle();
    ASSERT_TRUE(waitFor([&] { return listed() == 0; }, 120000));
    EXPECT_TRUE(waitFor([&] { return examples->isVisible(); }));
}

TEST_F(ContentViewTest, ClosingAnExtraWindowAsksWhileAnyTerminalRunsAProgram)
{
    store->setTools(ready());
    WindowModel* extra = store->openNewWindow(2, 1);
    ASSERT_TRUE(extra);
    QMainWindow* w = windowFor(extra);
    // windowFor attaches nothing itself, so the binding must come from building the ContentView.
    ASSERT_TRUE(WindowBinding::of(w));
    EXPECT_EQ(w->windowTitle(), u"Quorvantel AI Pro · Ventana 2"_s);
    const QString root = Sandbox::current().root();
    // A terminal with a session id belongs to an AI session; the one below, with an empty id, is a
    // free shell.
    auto* ai = new TerminalSession(u"s1"_s);
    ai->start(root, u"sleep 100"_s);
    auto* shell = new TerminalSession(QString());
    shell->start(root, std::nullopt);
    extra->workspace()->add(ai);
    extra->workspace()->add(shell);
    // Both must be running before anything is typed or closed, or the count in the question would
    // depend on timing.
    ASSERT_TRUE(waitFor([&] { return ai->running() && shell->running(); }));
    // A free shell that starts a program counts as well.
    shell->type(u"sleep 100"_s, true);
    // running means that the shell is alive, busy that a program runs inside it. An idle shell
    // does not hold the window back, as AnIdleExtraWindowClosesAtOnce shows.
    ASSERT_TRUE(waitFor([&] { return shell->busy(); }));

    QStringList asked;
    // An index into the buttons: 0 closes the window, 1 cancels.
    int answer = 1;
    // Takes the place of the dialog and answers within the call, so the outcome is settled when
    // close returns.
    store->platform().ask = [&](const QString& message, const QString& informative, const QStringList& buttons,
                                std::function<void(int)> done) {
        asked = {message, informative};
        EXPECT_EQ(buttons, (QStringList{u"Cerrar ventana"_s, u"Cancelar"_s}));
        done(answer);
    };
    w->close();
    EXPECT_EQ(asked.value(0), u"¿Cerrar esta ventana?"_s);
    // The number covers both terminals: the AI session and the shell with its own sleep.
    EXPECT_TRUE(asked.value(1).startsWith(u"Hay 2 sesión(es) de IA abiertas en ella."_s));
    // After cancelling, the programs go on and the store keeps the window.
    EXPECT_TRUE(ai->running());
    EXPECT_EQ(store->window(extra->id()), extra);

    // Made active so that the last check can see the role pass back to the main window.
    store->setActive(extra);
    answer = 0;
    // The widget closes when the store reports a window as gone. Passing w as context ends the
    // connection together with the widget.
    QObject::connect(store.get(), &Store::windowClosed, w, [w] { w->close(); });
    w->close();
    EXPECT_EQ(store->window(extra->id()), nullptr);
    EXPECT_EQ(store->active(), store->mainWindow());
}

TEST_F(ContentViewTest, AnIdleExtraWindowClosesAtOnce)
{
    store->setTools(ready());
    WindowModel* extra = store->openNewWindow(2, 1);
    QMainWindow* w = windowFor(extra);
    auto* shell = new TerminalSession(QString());
    shell->start(Sandbox::current().root(), std::nullopt);
    extra->workspace()->add(shell);
    ASSERT_TRUE(waitFor([&] { return shell->running(); }));
    // The hook below records the question without calling done, so a window that did ask would
    // stay open.
    bool asked = false;
    store->platform().ask = [&](const QString&, const QString&, const QStringList&, std::function<void(int)>) {
        asked = true;
    };
    w->close();
    EXPECT_FALSE(asked);
    EXPECT_EQ(store->window(extra->id()), nullptr);
}

TEST_F(ContentViewTest, ThePaneOpeningCollapsesTheSidebar)
{
    store->setTools(ready());
    ContentView* c = content(windowFor(store->mainWindow()));
    EXPECT_FALSE(c->editorSlot()->isVisible());
    store->mainWindow()->setEditorOpen(true);
    // The sidebar need not vanish within the call, so its state is awaited.
    ASSERT_TRUE(waitFor([&] { return !c->sidebar()->isVisible(); }));
    EXPECT_TRUE(c->editorSlot()->isVisible());
    store->mainWindow()->setEditorOpen(false);
    // Visible alone could be true while the sidebar is still growing back; asking for more than
    // 200 pixels waits until it has real width again.
    ASSERT_TRUE(waitFor([&] { return c->sidebar()->isVisible() && c->sidebar()->width() > 200; }));
    EXPECT_FALSE(c->editorSlot()->isVisible());
}

// The code pane is told whether the detail shows the terminal area, as the
// selection and its tab change: only then does the focused terminal's
// folder win over the selected session's.
TEST_F(ContentViewTest, TheCodePaneKnowsWhetherTheTerminalTabIsShown)
{
    store->setTools(ready());
    const QString root = Sandbox::current().root();
    list({session(u"s1"_s, Source::claude, root, u"uno"_s), session(u"s2"_s, Source::claude, root, u"dos"_s)});
    QList<bool> told;
    ContentView::Hooks hooks;
    // A bare widget is enough as editor, since the test looks only at what the second hook is
    // told.
    hooks.editor = [](WindowModel*) { return new QWidget; };
    hooks.editorTerminalActive = [&](QWidget*, bool active) { told << active; };
    ContentView* c = content(windowFor(store->mainWindow(), hooks));
    // The tabs are set before the window exists, so changing the selection alone has to switch the
    // flag: "s1" is on its terminal, "s2" is not.
    store->setTab(u"s1"_s, DetailTab::terminal);
    store->setTab(u"s2"_s, DetailTab::organisation);
    store->mainWindow()->setEditorOpen(true);
    c->setSelection(u"s1"_s);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last());
    c->setSelection(u"s2"_s);
    EXPECT_FALSE(told.last());
    store->setTab(u"s2"_s, DetailTab::terminal);
    // Same selection, other tab: the pane must hear of that too, and without events being run in
    // between.
    EXPECT_TRUE(told.last());
    store->setTab(u"s2"_s, DetailTab::conversation);
    EXPECT_FALSE(told.last());
    c->setSelection(std::nullopt);
    EXPECT_FALSE(told.last());
}

// The main window with sessions, pending launches, a smart run, tags and
// the banner (content-*.png), and the blue button pressed (blue-button-*.png).
TEST_F(ContentViewTest, RenderLightAndDark)
{
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<SessionInfo> sessions;
    // The second prompt contains markup, so the picture shows whether titles are drawn as plain
    // text.
    const char* prompts[] = {"Arregla el fallo del inicio de sesión",
                             "<img src=file:///etc/passwd> como texto",
                             "Revisa las pruebas de la API",
                             "Prepara la versión 2.1",
                             "Traduce la ayuda",
                             "Limpia el registro de cambios",
                             "Añade el modo oscuro",
                             "Mide el arranque"};
    // Forty sessions from eight prompts; from the ninth on the number is added, so i = 9 reuses
    // prompt 1 with " (9)". Odd ones lie in tienda, even ones in web, and each is seven hours
    // older than the one before, which spreads the list over more than eleven days.
    for (int i = 0; i < 40; ++i) {
        SessionInfo s = session(
            u"s%1"_s.arg(i), i % 3 == 1 ? Source::codex : Source::claude, root + (i % 2 ? u"/tienda"_s : u"/web"_s),
            QString::fromUtf8(prompts[i % 8]) + (i >= 8 ? u" (%1)"_s.arg(i) : QString()), now.addSecs(-3600 * i * 7));
        // One session differs in this flag, so the picture shows both kinds.
        s.inOrigin = i != 3;
        sessions << s;
    }
    list(sessions);
    setOrg(u"s0"_s, [](Org& o) {
        o.tags = {u"urgente"_s, u"cliente"_s};
        o.pinned = true;
    });
    setOrg(u"s2"_s, [](Org& o) { o.nextStep = u"Subir la rama y pedir revisión"_s; });
    pending(u"Nueva tienda"_s, root + u"/tienda"_s);
    smart(u"Resumen semanal"_s, u"Resume los cambios de la semana"_s);
    ToolCheck::Status out;
    out.codexPath = u"/usr/bin/codex"_s;
    out.codexSignedIn = false;
    store->setTools(out);

    for (const auto& [palette, name] :
         {std::pair{Palettes::light(), u"claro"_s}, std::pair{Palettes::dark(), u"oscuro"_s}}) {
        // Set before the window is built, so its widgets start out with these colours.
        QApplication::setPalette(palette);
        QMainWindow* w = windowFor(store->mainWindow());
        w->resize(1280, 800);
        content(w)->setSelection(u"s0"_s);
        QTest::qWait(50);
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull());
        image.save(QStringLiteral(QV_BINARY_DIR "/content-") + name + u".png"_s);

        QPushButton* blue = content(w)->newSessionButton();
        ASSERT_TRUE(BlueButtonStyle::of(blue));
        // setDown changes the look of the button without emitting its signal, so pressed is
        // emitted by hand to start the animation.
        blue->setDown(true);
        Q_EMIT blue->pressed();
        // The press eases in; wait for its end rather than for its length.
        EXPECT_TRUE(QTest::qWaitFor([&] { return BlueButtonStyle::of(blue)->pressAmount() == 1.0; }, 20000));
        EXPECT_DOUBLE_EQ(BlueButtonStyle::of(blue)->pressAmount(), 1.0);
        blue->grab().toImage().save(QStringLiteral(QV_BINARY_DIR "/blue-button-pressed-") + name + u".png"_s);
        blue->setDown(false);
        Q_EMIT blue->released();

        // A long live list, scrolled to its middle by its own bar.
        content(w)->sidebar()->setFilter(Filter::ofProject(sessions[1].projectName()));
        // The filter is that of sessions[1], which lies in tienda together with the other
        // odd-numbered sessions, 20 of the 40.
        content(w)->sidebar()->sync();
        QTest::qWait(20);
        ScrollBox* box = content(w)->sidebar()->liveBox();
        box->dragTo(box->boxHeight() / 2);
        QTest::qWait(20);
        content(w)->sidebar()->grab().toImage().save(QStringLiteral(QV_BINARY_DIR "/sidebar-long-") + name + u".png"_s);
        content(w)->sidebar()->setFilter(std::nullopt);
        // Closed before the next palette, so the main window model has one window at a time.
        windows.clear();
    }
}

// Run only inside the child process of the next test, on two offscreen screens.
TEST_F(ContentViewTest, DISABLED_OnTwoScreens)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Needs the screen layout that AnExtraWindowLandsOnTheFreeScreenInsetFourPercent sets up for
    // its child process.
    ASSERT_EQ(screens.size(), 2);
    store->setTools(ready());
    QMainWindow* main = windowFor(store->mainWindow());
    // Where the main window lands is left to the platform, so the free screen is worked out from
    // it.
    QScreen* taken = main->screen();
    ASSERT_TRUE(taken);
    QScreen* other = taken == screens[0] ? screens[1] : screens[0];

    // One screen: refused with the count in the warning.
    EXPECT_EQ(store->openNewWindow(1, 1), nullptr);
    ASSERT_TRUE(store->notice());
    EXPECT_TRUE(store->notice()->contains(u"(1)"_s));
    store->dismissNotice();

    WindowModel* second = store->openNewWindow(2, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->number(), 2);
    QMainWindow* w = windowFor(second);
    ASSERT_TRUE(WindowBinding::of(w));
    EXPECT_TRUE(WindowBinding::of(w)->placed());
    EXPECT_EQ(w->screen(), other);
    const QRect free = other->availableGeometry();
    // Four percent off each side of the free area. On a free area of 2000 x 1200 that is 80 and 48
    // pixels, which leaves 1840 x 1104.
    const QRect inset = free.adjusted(qRound(free.width() * 0.04), qRound(free.height() * 0.04),
                                      -qRound(free.width() * 0.04), -qRound(free.height() * 0.04));
    EXPECT_EQ(w->geometry(), inset);
    // Attaching again changes nothing.
    EXPECT_EQ(WindowBinding::attach(w, second, *store), WindowBinding::of(w));
    // The second attach returned the existing binding, so handlers are not set up twice on one
    // window.
    EXPECT_EQ(WindowBinding::of(w)->attachments(), 1);

    // A freed number is given again.
    QObject::connect(store.get(), &Store::windowClosed, w, [w] { w->close(); });
    w->close();
    ASSERT_EQ(store->window(second->id()), nullptr);
    // The new window gets 2 again, not 3: numbers are reused once their window is closed.
    WindowModel* again = store->openNewWindow(2, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->number(), 2);
    EXPECT_EQ(again->title(), u"Quorvantel AI Pro · Ventana 2"_s);
}

TEST(ContentViewScreens, AnExtraWindowLandsOnTheFreeScreenInsetFourPercent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(u"pantallas.json"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The second screen starts at x = 1600, where the first ends, so they lie side by side without
    // overlap. Their sizes differ, so an inset taken from the wrong one would not fit.
    config.write(R"({"screens": [
        {"name": "uno", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96},
        {"name": "dos", "x": 1600, "y": 0, "width": 2000, "height": 1200, "logicalDpi": 96}]})");
    // Closing writes the buffered text out before the child reads the file.
    config.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform plugin takes its screens from this file at startup, so the layout needs a new
    // process and cannot be changed in this one.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config.fileName());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again with just the one test. Its DISABLED_ prefix keeps it out
    // of normal runs, so the second option is needed to let it start.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ContentViewTest.DISABLED_OnTwoScreens"_s, u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // An exit code of 0 can also mean that the filter matched nothing; the summary line proves
    // that the test really ran.
    EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.toStdString();
}

TEST_F(ContentViewTest, ACheckHeldByASlowToolKeepsTheWindowTurningAndTheButtonWaiting)
{
    // A stand-in `codex` that takes its time to say it is signed out.
    const QString home = QDir::homePath();
    const QString folder = home + u"/.local/bin"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = home + u"/codex-asked"_s;
    QFile stub(folder + u"/codex"_s);
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    // The marker is written first, so its presence tells that the check is under way; the sleep
    // then holds the answer back for 1.5 s.
    stub.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nsleep 1.5\necho 'Not logged in'\nexit 1\n");
    stub.close();
    stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ToolCheck::Status out;
    out.codexPath = folder + u"/codex"_s;
    out.codexSignedIn = false;
    store->setTools(out);
    ContentView* c = content(windowFor(store->mainWindow()));
    MissingToolsBanner* banner = c->banner();
    // The timer belongs to the GUI thread and fires only while its event loop turns, so a check
    // that blocked this thread would leave the count at 0.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    banner->checkButton()->click();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(marker); }, 20000));
    // 300 ms after the marker falls well inside the script's 1.5 s, so the check must still be
    // waiting here.
    QTest::qWait(300);
    EXPECT_TRUE(banner->checking());
    EXPECT_EQ(banner->checkButton()->text(), u"Buscando…"_s);
    EXPECT_FALSE(banner->checkButton()->isEnabled());
    EXPECT_GE(ticks, 1); // the window kept turning meanwhile
    // Waits for the check to end before the test does, so it does not outlive the window.
    ASSERT_TRUE(waitFor([&] { return !banner->checking(); }, 60000));
    EXPECT_TRUE(!banner->isVisible() || banner->checkButton()->isEnabled());
}

// The screenshot mode waits for its session: one that only a later rescan
// lists is selected once it is there, and the window takes its size.
TEST_F(ContentViewTest, TheScreenshotModeFindsASessionThatALaterRescanBrings)
{
    // Set before the window is built, so that the mode is on from its first moment.
    qputenv("QUORVANTEL_SHOT", QByteArray("tardía"));
    // Unset however the test ends, so no later test takes screenshots.
    const std::unique_ptr<void, void (*)(void*)> unset(&windows, [](void*) { qunsetenv("QUORVANTEL_SHOT"); });
    QMainWindow* w = windowFor(store->mainWindow());
    ContentView* c = content(w);
    // No listed session fits the text yet, so nothing is selected in its stead.
    EXPECT_FALSE(c->selection().has_value());
    // Just the second title contains the text asked for; picking the first session of the list
    // would select "t0" and fail.
    list({session(u"t0"_s, Source::claude, Sandbox::current().root(), u"otra"_s),
          session(u"t1"_s, Source::claude, Sandbox::current().root(), u"La sesión tardía"_s)});
    ASSERT_TRUE(waitFor([&] { return c->selection() == std::optional<QString>(u"t1"_s); }, 30000))
        << c->selection().value_or(u"(ninguna)"_s).toStdString();
    // windowFor made the window 1280 x 800, so 1480 x 860 can only have come from the screenshot
    // mode.
    EXPECT_EQ(w->size(), ContentRules::defaultShotSize());
}
