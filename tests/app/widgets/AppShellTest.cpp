// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed application offscreen with its real store: notices, scenes,
// menus, the tray icon and the appearance.
#include <cstdio>
#include <functional>

#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include "AppShellSupport.h"
#include "StoreSupport.h"
#include "mainwindow/widgets/ContentView.h"
#include "terminalarea/widgets/HeaderModel.h"
#include "ui/widgets/AppearanceMode.h"
#include "mainwindow/widgets/RootView.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "app/widgets/TrayIcon.h"
#include "launch/ReferenceDate.h"
#include "settings/Settings.h"
#include "window/WindowModel.h"
#include "detail/widgets/SessionDetail.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/SidebarView.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/TerminalView.h"

using namespace Qt::StringLiterals;

namespace {

class AppShell : public ::testing::Test
{
protected:
    void SetUp() override { Prompter::install(answers); }
    void TearDown() override
    {
        app.reset();
        Prompter::install(nullptr);
    }
    void start()
    {
        app = std::make_unique<QuorvantelApp>();
        ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    }
    void followTheDesktopPortal();
    Store& store() { return app->store(); }
    SessionWindow* main() { return app->scenes().mainWindow(); }

    std::shared_ptr<Prompter::Answers> answers = std::make_shared<Prompter::Answers>();
    std::unique_ptr<QuorvantelApp> app;
};

TEST_F(AppShell, TheSessionHeaderCarriesTheModelChipOfTheSelectedSession)
{
    const QString log = claudeLog(u"-p"_s, u"c-cabecera"_s, Sandbox::current().root(), u"Hola"_s);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("{\"type\":\"assistant\",\"sessionId\":\"c-cabecera\",\"timestamp\":\"2026-01-02T10:00:05.000Z\","
            "\"message\":{\"role\":\"assistant\",\"model\":\"claude-sonnet-5-5\",\"content\":[]}}\n");
    f.close();
    start();
    ASSERT_TRUE(findSession(store(), u"c-cabecera"_s));
    app->handle({});
    auto* content = main()->findChild<ContentView*>();
    ASSERT_TRUE(content);
    content->setSelection(u"c-cabecera"_s);
    ASSERT_TRUE(
        waitFor([&] { return content->detailView() && content->detailView()->findChild<HeaderModel*>(); }, 20000));
    auto* header = content->detailView()->findChild<HeaderModel*>();
    EXPECT_EQ(header->parentWidget()->objectName(), u"modelChipSlot"_s);
    ASSERT_TRUE(header->menu());
    EXPECT_EQ(header->menu()->session().id, u"c-cabecera"_s);
    EXPECT_FALSE(header->menu()->compact());
    ASSERT_TRUE(waitFor([&] { return header->menu()->chip().text == u"Claude · Sonnet 5.5"_s; }, 20000))
        << header->menu()->chip().text.toStdString();
}

TEST_F(AppShell, TheNoticeShowsInTheActiveWindowAndOkClearsIt)
{
    start();
    app->handle({});
    ASSERT_TRUE(main() && main()->isVisible());
    EXPECT_EQ(main()->windowTitle(), u"Quorvantel AI Pro"_s);
    EXPECT_GE(main()->minimumWidth(), 1000);
    EXPECT_GE(main()->minimumHeight(), 600);

    // A warning: "Aviso" as title and as the heading of the body, the
    // warning symbol, the text verbatim and as plain text under it.
    store().postWarning(u"<b>No</b> se pudo & guardar"_s);
    ASSERT_TRUE(waitFor([&] { return shownAlert(main()) != nullptr; }));
    QMessageBox* box = shownAlert(main());
    EXPECT_EQ(box->windowTitle(), u"Aviso"_s);
    EXPECT_EQ(box->text(), u"Aviso"_s);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->informativeText(), u"<b>No</b> se pudo & guardar"_s);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* body = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), u"Aviso"_s);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);

    // A newer notice replaces the shown one, in the same alert.
    store().postNotice(u"Segundo aviso"_s);
    ASSERT_TRUE(
        waitFor([&] { return shownAlert(main()) && shownAlert(main())->informativeText() == u"Segundo aviso"_s; }));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), u"OK"_s);
    box->buttons().first()->click();
    ASSERT_TRUE(waitFor([&] { return !store().notice().has_value(); }));
    EXPECT_FALSE(store().noticeIsWarning());
    EXPECT_TRUE(waitFor([&] { return shownAlert(main()) == nullptr; }));

    // The next plain notice says "Listo"; an empty one still shows, and
    // Escape clears it too.
    store().postNotice(QString());
    ASSERT_TRUE(waitFor([&] { return shownAlert(main()) != nullptr; }));
    EXPECT_EQ(shownAlert(main())->windowTitle(), u"Listo"_s);
    EXPECT_EQ(shownAlert(main())->text(), u"Listo"_s);
    EXPECT_EQ(shownAlert(main())->icon(), QMessageBox::Information);
    EXPECT_TRUE(shownAlert(main())->informativeText().isEmpty());
    QTest::keyClick(shownAlert(main()), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !store().notice().has_value(); }));
}

TEST_F(AppShell, WithTwoWindowsOnlyTheActiveOneShowsTheNotice)
{
    start();
    app->handle({});
    WindowModel* model = store().openNewWindow(2, 1);
    ASSERT_TRUE(model);
    auto* extra = qobject_cast<SessionWindow*>(app->scenes().open(u"extra"_s, model->id()));
    ASSERT_TRUE(extra && extra->isVisible());
    EXPECT_EQ(extra->windowTitle(), model->title());
    EXPECT_TRUE(menuNamed(extra, u"Archivo"_s));

    // The window the user works in is the active one.
    extra->activateWindow();
    ASSERT_TRUE(waitFor([&] { return store().active() == model; }));
    store().postNotice(u"Hecho"_s);
    ASSERT_TRUE(waitFor([&] { return shownAlert(extra) != nullptr; }));
    EXPECT_EQ(shownAlert(main()), nullptr);

    // The alert follows the active window; the notice stays meanwhile.
    main()->activateWindow();
    ASSERT_TRUE(waitFor([&] { return store().active() == store().mainWindow(); }));
    ASSERT_TRUE(waitFor([&] { return shownAlert(main()) != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return shownAlert(extra) == nullptr; }));
    EXPECT_EQ(store().notice(), u"Hecho"_s);
    shownAlert(main())->buttons().first()->click();
    EXPECT_TRUE(waitFor([&] { return !store().notice().has_value(); }));

    // Closing the extra window unregisters its model.
    extra->close();
    EXPECT_TRUE(waitFor([&] { return store().windows().size() == 1; }));
}

TEST_F(AppShell, ScenesGiveOneWindowEachAndTheMainWindowOnlyHides)
{
    start();
    QWidget* about = app->scenes().open(u"about"_s);
    QWidget* again = app->scenes().open(u"about"_s);
    EXPECT_EQ(about, again);
    EXPECT_EQ(windowsTitled(u"Sobre nosotros"_s).size(), 1);
    app->scenes().open(u"feedback"_s);
    EXPECT_EQ(windowsTitled(u"Enviar comentarios"_s).size(), 1);

    // An extra window for a UUID no model has, or for none, closes itself.
    const int before = int(QApplication::topLevelWidgets().size());
    EXPECT_EQ(app->scenes().open(u"extra"_s, QUuid::createUuid()), nullptr);
    EXPECT_EQ(app->scenes().open(u"extra"_s), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);

    // Ctrl+Shift+D opens the developer tools from a window.
    app->handle({});
    QWidget* w = main();
    QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([] { return windowsTitled(u"Herramientas para desarrolladores"_s).size() == 1; }));

    // Closing the main window hides it; opening it again shows the same one.
    main()->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(main(), w);
    app->handle({});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(main(), w);
}

TEST_F(AppShell, TheMenusCarryTheirCommandsAndShortcuts)
{
    start();
    app->handle({});
    QMenu* file = menuNamed(main(), u"Archivo"_s);
    QMenu* help = menuNamed(main(), u"Ayuda"_s);
    ASSERT_TRUE(file && help);
    QAction* settings = actionNamed(file, u"Ajustes…"_s);
    QAction* quit = actionNamed(file, u"Salir"_s);
    ASSERT_TRUE(settings && quit);
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    settings->trigger();
    EXPECT_EQ(windowsTitled(u"Ajustes"_s).size(), 1);

    // No update feed in this build: the check cannot be asked for.
    QAction* updates = actionNamed(help, u"Buscar actualizaciones…"_s);
    ASSERT_TRUE(updates);
    EXPECT_FALSE(updates->isEnabled());
}

TEST_F(AppShell, TheTrayIconFollowsItsSetting)
{
    ASSERT_TRUE(Settings::shared().setBool(SettingKey::showMenuBarIcon, false));
    start();
    EXPECT_FALSE(app->tray().present());
    EXPECT_EQ(app->tray().icon()->toolTip(), u"Quorvantel AI Pro"_s);
    EXPECT_FALSE(app->tray().icon()->icon().isNull());
    ASSERT_TRUE(Settings::shared().setBool(SettingKey::showMenuBarIcon, true));
    EXPECT_TRUE(waitFor([&] { return app->tray().present(); }));
    ASSERT_TRUE(Settings::shared().setBool(SettingKey::showMenuBarIcon, false));
    EXPECT_TRUE(waitFor([&] { return !app->tray().present(); }));
}

// The tray icon is not made on the way to the window: it comes once the
// window has its first list, the cached one or without a cache the first
// rescan's, with its whole menu.
TEST_F(AppShell, TheTrayIconComesOnceTheFirstListIsShown)
{
    for (const bool cached : {true, false}) {
        Paths::ensure();
        if (cached) {
            SessionInfo s;
            s.id = u"de-la-cache"_s;
            s.mtime = ReferenceDate::fromSeconds(100);
            ASSERT_TRUE(writeFile(Paths::cacheFile(), ScanCache::encode({{u"/nowhere/x.jsonl"_s, s}})));
        } else {
            QFile::remove(Paths::cacheFile());
        }
        app = std::make_unique<QuorvantelApp>();
        app->handle({});
        EXPECT_FALSE(app->findChild<TrayIcon*>()) << cached;
        ASSERT_TRUE(waitFor([&] { return app->findChild<TrayIcon*>() != nullptr; }, 120000)) << cached;
        EXPECT_TRUE(store().listSettled()) << cached;
        EXPECT_EQ(!store().sessions().isEmpty(), cached);
        TrayIcon* tray = app->findChild<TrayIcon*>();
        EXPECT_EQ(&app->tray(), tray);
        EXPECT_EQ(tray->menu()->actions().size(), 8) << cached;
        EXPECT_EQ(tray->present(), Settings::shared().showMenuBarIcon()) << cached;
        ASSERT_TRUE(waitFor([&] { return !store().loading(); }, 120000));
        app.reset();
    }
}

TEST_F(AppShell, DarkComesBeforeTheFirstWindowAndSwitchesLive)
{
    ASSERT_TRUE(Settings::shared().setText(SettingKey::appearance, u"dark"_s));
    QColor firstWindow;
    app = std::make_unique<QuorvantelApp>();
    QObject::connect(&app->scenes(), &Scenes::windowCreated, qApp,
                     [&](QWidget* w) { firstWindow = w->palette().color(QPalette::Window); });
    EXPECT_TRUE(AppearanceMode::isDark());
    app->handle({});
    EXPECT_EQ(firstWindow, AppearanceMode::darkPalette().color(QPalette::Window));
    AppearanceMode::apply(u"light"_s);
    EXPECT_TRUE(waitFor([&] {
        return main()->palette().color(QPalette::Window) == AppearanceMode::lightPalette().color(QPalette::Window);
    }));
    AppearanceMode::apply(u"dark"_s);
    EXPECT_TRUE(waitFor([&] {
        return main()->palette().color(QPalette::Window) == AppearanceMode::darkPalette().color(QPalette::Window);
    }));
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
}

// A desktop portal of our own on a private session bus, answering from its
// own thread (the program asks it with a blocking call).
class FakePortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> scheme{1};

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == u"org.freedesktop.appearance"_s && key == u"color-scheme"_s)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load()))));
        return QDBusVariant(QVariant());
    }
};

// What the portal sends when the desktop's colour scheme changes.
void announce(QDBusConnection& bus, uint scheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                                     u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
    signal << u"org.freedesktop.appearance"_s << u"color-scheme"_s << QVariant::fromValue(QDBusVariant(scheme));
    bus.send(signal);
}

// The desktop portal's colour scheme, followed while the program runs.
void AppShell::followTheDesktopPortal()
{
    QProcess bus;
    bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QThread thread;
    thread.start();
    auto* portal = new FakePortal;
    portal->moveToThread(&thread);
    QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromUtf8(address), u"portal"_s);
    ASSERT_TRUE(portalBus.isConnected());
    ASSERT_TRUE(
        portalBus.registerObject(u"/org/freedesktop/portal/desktop"_s, portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(u"org.freedesktop.portal.Desktop"_s));

    ASSERT_TRUE(Settings::shared().setText(SettingKey::appearance, u"system"_s));
    start();
    EXPECT_EQ(AppearanceMode::current(), u"system"_s);
    EXPECT_TRUE(AppearanceMode::isDark());

    // The desktop turns light: the program follows while it runs.
    portal->scheme = 2;
    announce(portalBus, 2);
    EXPECT_TRUE(waitFor([] { return !AppearanceMode::isDark(); }));

    // A fixed choice ignores the portal.
    AppearanceMode::apply(u"dark"_s);
    announce(portalBus, 2);
    QTest::qWait(200);
    EXPECT_TRUE(AppearanceMode::isDark());

    app.reset();
    QMetaObject::invokeMethod(portal, &QObject::deleteLater);
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(u"portal"_s);
    bus.kill();
    bus.waitForFinished();
}

// Runs `body` in a death test's child and ends the process: status 0 when no
// check failed, else 1 with the failures on standard error, which the parent
// prints (the child's own reports are not shown).
[[noreturn]] void exitWithTheFailuresOf(const std::function<void()>& body)
{
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        body();
    }
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& r = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
    }
    std::fflush(nullptr);
    ::_exit(failures.size() == 0 ? 0 : 1);
}

// Qt connects to the session bus once per process, at first use, and the
// appearance follows the desktop portal on that connection: the case runs
// in a process of its own, so the connection meets the bus it starts.
TEST_F(AppShell, SystemFollowsTheDesktopPortal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithTheFailuresOf([this] { followTheDesktopPortal(); }), ::testing::ExitedWithCode(0), "");
}

// A terminal in the main window that runs a command, as a resumed
// session's does.
TerminalSession* runningTerminal(Store& store, const QString& sessionId)
{
    auto* t = new TerminalSession(sessionId);
    t->start(Sandbox::current().home(), u"sleep 600"_s);
    store.setTerminal(sessionId, t);
    store.mainWindow()->workspace()->add(t);
    return t;
}

SessionDetail* detailOf(const ContentView* content)
{
    return content->detailView() ? qobject_cast<SessionDetail*>(content->detailView()) : nullptr;
}

ContentView* shownContent(QuorvantelApp& app)
{
    app.handle({});
    return app.scenes().mainWindow()->findChild<ContentView*>();
}

// A log that grew shows in its sidebar row and in the detail after one
// rescan, without selecting anything again.
TEST_F(AppShell, AGrownLogShowsInTheRowAndTheHeaderAfterOneRescan)
{
    const QString id = u"c-crece"_s;
    const QString log = claudeLog(u"-p"_s, id, Sandbox::current().root(), u"Uno"_s);
    start();
    ContentView* content = shownContent(*app);
    ASSERT_TRUE(content);
    content->setSelection(id);
    ASSERT_TRUE(waitFor([&] { return detailOf(content) != nullptr; }, 20000));
    const auto rowMessages = [&] {
        const LiveListModel* model = content->sidebar()->liveList()->liveModel();
        const int row = model->rowOf(id);
        if (row < 0 || !model->rows()[row].session)
            return QString();
        return SidebarRows::sessionRow(store(), *model->rows()[row].session, false, false).messages;
    };
    const auto headerFacts = [&] {
        QStringList out;
        for (QLabel* l : detailOf(content)->facts())
            out << l->text();
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return rowMessages() == u"1 msj"_s; }, 20000)) << rowMessages().toStdString();
    EXPECT_TRUE(headerFacts().contains(u"1 mensaje tuyo"_s));

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    for (const char* prompt : {"Dos", "Tres"})
        f.write(
            QStringLiteral(
                R"({"type":"user","sessionId":"%1","cwd":"%2","timestamp":"2026-01-02T10:01:00.000Z","message":{"role":"user","content":"%3"}})"
                "\n")
                .arg(id, Sandbox::current().root(), QString::fromUtf8(prompt))
                .toUtf8());
    f.close();
    QWidget* detailBefore = content->detailView();
    store().refresh();
    ASSERT_TRUE(waitForRescan(store()));
    EXPECT_TRUE(waitFor([&] { return rowMessages() == u"3 msj"_s; }, 20000)) << rowMessages().toStdString();
    EXPECT_TRUE(waitFor([&] { return headerFacts().contains(u"3 mensajes tuyos"_s); }, 20000))
        << headerFacts().join(u" | "_s).toStdString();
    EXPECT_EQ(content->detailView(), detailBefore);
    EXPECT_EQ(content->selection(), id);
}

// Quitting while AI tools run asks first, naming how many; "Cancelar"
// keeps them running, "Salir" quits. With none running it quits at once.
TEST_F(AppShell, QuittingWithAIToolsRunningAsksFirst)
{
    start();
    int quits = 0;
    app->setQuitAction([&] { ++quits; });
    QStringList asked;
    int answer = 1;
    answers->button = [&](const QString& message, const QStringList& buttons) {
        asked << message << buttons;
        return answer;
    };
    QuorvantelApp::quit();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(asked.isEmpty());

    TerminalSession* a = runningTerminal(store(), u"c-uno"_s);
    TerminalSession* b = runningTerminal(store(), u"c-dos"_s);
    ASSERT_TRUE(waitFor([&] { return a->running() && b->running(); }));
    EXPECT_EQ(app->runningAiSessions(), 2);
    QuorvantelApp::quit();
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked.value(0), u"¿Salir de Quorvantel AI Pro?"_s);
    EXPECT_EQ(asked.mid(1), (QStringList{u"Salir"_s, u"Cancelar"_s}));
    EXPECT_EQ(QuorvantelApp::quitInformative(2),
              u"Hay 2 sesión(es) de IA abiertas. Se detendrán; las conversaciones guardadas se pueden reanudar "
              "después."_s);
    QTest::qWait(50);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(a->running() && b->running());

    asked.clear();
    answer = 0;
    QuorvantelApp::quit();
    ASSERT_TRUE(waitFor([&] { return quits == 2; }));
    EXPECT_EQ(asked.value(0), u"¿Salir de Quorvantel AI Pro?"_s);
    a->stop();
    b->stop();
}

// Arrowing through sessions that have terminals leaves the keyboard in the
// list; Return there brings the selected one's terminal forward with it.
TEST_F(AppShell, ArrowingOverSessionsWithTerminalsKeepsTheKeyboardInTheList)
{
    const QString root = Sandbox::current().root();
    claudeLog(u"-p"_s, u"c-flecha-a"_s, root, u"Primera"_s, u"2026-01-02T10:00:00.000Z"_s);
    claudeLog(u"-p"_s, u"c-flecha-b"_s, root, u"Segunda"_s, u"2026-01-02T11:00:00.000Z"_s);
    start();
    ContentView* content = shownContent(*app);
    ASSERT_TRUE(content);
    QWidget* window = content->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TerminalSession* a = runningTerminal(store(), u"c-flecha-a"_s);
    TerminalSession* b = runningTerminal(store(), u"c-flecha-b"_s);
    LiveListView* list = content->sidebar()->liveList();
    // Opened behind the detail: no request is left for them.
    a->keyboardTaken();
    b->keyboardTaken();
    content->setSelection(u"c-flecha-a"_s);
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }))
        << list->isVisible() << " " << window->isActiveWindow() << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(list, i % 2 == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_TRUE(waitFor([&] { return detailOf(content) != nullptr; }))
            << content->selection().value_or(u"-"_s).toStdString() << " " << store().sessions().size();
        QTest::qWait(50);
        EXPECT_TRUE(list->hasFocus()) << "focus in "
                                      << (QApplication::focusWidget()
                                              ? QApplication::focusWidget()->metaObject()->className()
                                              : "nothing");
    }
    const QString selected = content->selection().value_or(QString());
    TerminalSession* shown = selected == u"c-flecha-a"_s ? a : b;
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return TerminalView::of(shown)->hasFocus(); }));
    a->stop();
    b->stop();
}

} // namespace

#include "AppShellTest.moc"
