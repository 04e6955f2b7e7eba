// SPDX-License-Identifier: GPL-3.0-or-later
// Every way to the new-session sheet, one after the other in one program,
// each way of closing it in between; then what "Crear y abrir" leaves in the
// window: the new launch's terminal in view with the keyboard, its header
// buttons, and the same terminal once the launch has become its session.
// Over the real application shell and store; a stand-in named claude on the
// login shell's PATH prints "LISTO" and keeps what it is sent.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "AppShellSupport.h"
#include "Palettes.h"
#include "StoreSupport.h"
#include "TerminalSupport.h"
#include "terminalarea/widgets/PaneGrid.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "app/widgets/SingleInstance.h"
#include "terminalarea/widgets/TerminalWorkspaceView.h"
#include "catalogue/Paths.h"
#include "detail/widgets/SessionDetail.h"
#include "launch/PendingSession.h"
#include "mainwindow/widgets/ContentView.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "newsession/widgets/PendingDetail.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/TerminalView.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

NewSessionSheet* shownSheet()
{
    NewSessionSheet* found = nullptr;
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible()) {
            found = s;
            ++count;
        }
    // Never two at once.
    EXPECT_LE(count, 1);
    return found;
}

QString folderNamed(const QString& name)
{
    const QString path = Sandbox::current().root() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

QString newAddress(const QString& folder)
{
    return u"quorvantel://new?path="_s + QString::fromUtf8(QUrl::toPercentEncoding(folder, "/"));
}

class Routes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString bin = Sandbox::current().root() + u"/bin"_s;
        const QString claude = bin + u"/claude"_s;
        writeFile(claude, "#!/bin/sh\necho LISTO \"$@\"\nstty raw -echo\nexec cat >> \"$HOME/entrada.bin\"\n");
        QFile::setPermissions(claude, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(Paths::home() + u"/.bash_profile"_s, "export PS1='$ '\n");
        qputenv("SHELL", "/bin/bash");
        answers = std::make_shared<Prompter::Answers>();
        Prompter::install(answers);
        app = std::make_unique<QuorvantelApp>();
        ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
        // Detection found the tool where the profile does not look.
        ToolCheck::Status tools;
        tools.claudePath = claude;
        app->store().setTools(tools);
        app->handle({});
        w = app->scenes().mainWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override
    {
        if (NewSessionSheet* s = shownSheet())
            s->reject();
        for (TerminalSession* t : app->store().terminals())
            t->stop();
        for (WindowModel* m : app->store().windows())
            for (TerminalSession* t : m->workspace()->tabs())
                t->stop();
        app.reset();
        Prompter::install(nullptr);
    }
    ContentView* content() const { return w->findChild<ContentView*>(); }
    WindowModel* model() const { return app->store().mainWindow(); }
    NewSessionSheet* waitForSheet()
    {
        EXPECT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
        NewSessionSheet* s = shownSheet();
        EXPECT_TRUE(!s || s->parentWidget() == w);
        EXPECT_TRUE(model()->showNewSession());
        return s;
    }
    // The sheet went and nothing is left that would block the next one; the
    // wait is as generous as the others here, for a loaded machine.
    bool sheetGone()
    {
        return waitFor([&] { return !shownSheet() && !model()->showNewSession() && !content()->newSessionSheet(); },
                       30000);
    }
    // Ctrl+N as the keyboard sends it: to the widget with the focus.
    void ctrlN()
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w, Qt::Key_N, Qt::ControlModifier);
    }
    void typeName(NewSessionSheet* sheet, const QString& name)
    {
        QInputMethodEvent typed;
        typed.setCommitString(name);
        QApplication::sendEvent(sheet->nameField(), &typed);
    }

    std::shared_ptr<Prompter::Answers> answers;
    std::unique_ptr<QuorvantelApp> app;
    SessionWindow* w = nullptr;
};

} // namespace

TEST_F(Routes, EveryRouteOpensTheSheetAgainHoweverTheLastOneClosed)
{
    const auto cancel = [](NewSessionSheet* s) { QTest::mouseClick(s->cancelButton(), Qt::LeftButton); };
    const auto escape = [](NewSessionSheet* s) { QTest::keyClick(s, Qt::Key_Escape); };
    const auto closeWindow = [](NewSessionSheet* s) { s->close(); };
    QStringList created;
    const auto createNamed = [&](const QString& name) {
        return [&, name](NewSessionSheet* s) {
            typeName(s, name);
            QTest::keyClick(s->nameField(), Qt::Key_Return);
            created << name;
        };
    };
    const QString handed = folderNamed(u"traído del gestor"_s);
    SingleInstance first(Paths::support());
    ASSERT_EQ(first.start({}, {}), SingleInstance::Role::First);
    QObject::connect(&first, &SingleInstance::received, app.get(), &QuorvantelApp::handle);

    const auto terminalArea = [&] { return content()->findChild<TerminalWorkspaceView*>(); };
    struct Route
    {
        const char* name;
        std::function<void()> open;
        std::function<void(NewSessionSheet*)> close;
    };
    const std::vector<Route> routes = {
        {"toolbar", [&] { QTest::mouseClick(content()->newSessionButton(), Qt::LeftButton); }, cancel},
        {"Ctrl+N", [&] { ctrlN(); }, escape},
        {"Archivo", [&] { actionNamed(menuNamed(w, u"Archivo"_s), u"Nueva sesión…"_s)->trigger(); }, closeWindow},
        {"address", [&] { app->handle({newAddress(handed)}); }, createNamed(u"Primera"_s)},
        {"tab bar",
         [&] {
             // The new launch's detail shows the window's terminal area.
             ASSERT_TRUE(waitFor([&] { return terminalArea() && terminalArea()->isVisible(); }, 30000));
             for (QAction* a : terminalArea()->newTabButton()->entries()->actions())
                 if (a->text() == u"Nueva sesión…"_s)
                     a->trigger();
         },
         cancel},
        {"empty pane",
         [&] {
             TerminalWorkspace* ws = model()->workspace();
             ws->changeLayout([&](PaneLayout& l) { l.setCount(2, ws->uids()); });
             EmptyPaneView* empty = terminalArea()->grid()->emptyPane(1);
             ASSERT_TRUE(empty);
             empty->newSession->click();
         },
         escape},
        // A later start, as the file manager's "Abrir con" entry makes it.
        {"file manager",
         [&] {
             QProcess later;
             QStringList env = Sandbox::current().environment();
             env.removeIf([](const QString& e) { return e.startsWith(u"QT_QPA_PLATFORM="_s); });
             later.setEnvironment(env << u"DISPLAY=:4242"_s);
             later.start(QStringLiteral(QV_PROGRAM), {handed});
             ASSERT_TRUE(waitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
             EXPECT_EQ(later.exitCode(), 0);
         },
         closeWindow},
        {"toolbar again", [&] { QTest::mouseClick(content()->newSessionButton(), Qt::LeftButton); },
         createNamed(u"Segunda"_s)},
        // Out of the terminal, where Ctrl keys belong to the tool.
        {"Ctrl+N again",
         [&] {
             content()->searchField()->setFocus();
             ctrlN();
         },
         cancel},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        r.open();
        NewSessionSheet* sheet = waitForSheet();
        ASSERT_TRUE(sheet);
        if (QString::fromLatin1(r.name) == u"address"_s || QString::fromLatin1(r.name) == u"file manager"_s) {
            EXPECT_EQ(sheet->form().customFolder, QFileInfo(handed).canonicalFilePath());
        }
        r.close(sheet);
        ASSERT_TRUE(sheetGone());
    }
    ASSERT_TRUE(waitFor([&] { return app->store().pending().size() == 2; }, 30000));
    EXPECT_EQ(app->store().pending()[0]->record().name, u"Segunda"_s);
    EXPECT_EQ(app->store().pending()[1]->record().cwd, QFileInfo(handed).canonicalFilePath());
}

TEST_F(Routes, AnAddressWhileTheSheetIsOpenWaitsForItAndOpensTheNextOne)
{
    const QString one = folderNamed(u"uno"_s);
    const QString two = folderNamed(u"dos"_s);
    QTest::mouseClick(content()->newSessionButton(), Qt::LeftButton);
    NewSessionSheet* sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    typeName(sheet, u"Escrito"_s);
    // What the user typed stays; the folder waits for this sheet to close.
    app->handle({newAddress(one)});
    QTest::qWait(1000);
    EXPECT_EQ(shownSheet(), sheet);
    EXPECT_EQ(sheet->form().name, u"Escrito"_s);
    EXPECT_FALSE(sheet->form().customFolder.has_value());
    QPointer<NewSessionSheet> first = sheet;
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !first && shownSheet(); }, 20000));
    sheet = shownSheet();
    EXPECT_EQ(sheet->form().customFolder, QFileInfo(one).canonicalFilePath());
    EXPECT_EQ(sheet->form().name, u"uno"_s);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(sheetGone());

    // With no sheet in the way it opens at once.
    app->handle({newAddress(two)});
    sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->form().customFolder, QFileInfo(two).canonicalFilePath());
}

TEST_F(Routes, TheNewLaunchShowsItsTerminalWithTheKeyboardUntilItBecomesItsSession)
{
    ctrlN();
    NewSessionSheet* sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    typeName(sheet, u"Mi tienda"_s);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(sheetGone());
    ASSERT_TRUE(waitFor([&] { return app->store().pending().size() == 1; }, 30000));
    PendingSession* p = app->store().pending().first();
    TerminalSession* t = p->terminal();
    ASSERT_TRUE(t);

    // The detail holds the window's terminal area with the launch's terminal
    // in front, and the header's two buttons.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<PendingDetail*>(content()->detailView()) != nullptr; }));
    auto* detail = qobject_cast<PendingDetail*>(content()->detailView());
    auto* area = qobject_cast<TerminalWorkspaceView*>(detail->terminalArea());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->current(), t);
    ASSERT_TRUE(detail->splitViewButton() && detail->editorButton());
    EXPECT_TRUE(waitFor([&] { return detail->splitViewButton()->isVisible() && detail->editorButton()->isVisible(); }));
    EXPECT_EQ(detail->editorButton()->accessibleName(), u"Editor"_s);
    TerminalView* view = TerminalView::of(t);
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitFor([&] { return view->isVisible() && area->isAncestorOf(view); }));
    // The tool the detection found started, although the profile does not
    // know its folder, and what is typed reaches it.
    EXPECT_TRUE(shows(*t, u"LISTO"_s, 30000)) << screenText(*t).toStdString();
    EXPECT_TRUE(shows(*t, u"--session-id "_s + *p->record().claudeSessionId)) << screenText(*t).toStdString();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == view; }));
    QTest::keyClicks(view, u"hola"_s);
    EXPECT_TRUE(waitFor([] { return readFile(Paths::home() + u"/entrada.bin"_s).contains("hola"); }, 20000));
    // Its picture in both looks (nueva-sesion-terminal-*.png).
    for (const auto& [palette, look] :
         {std::pair{Palettes::light(), u"claro"_s}, std::pair{Palettes::dark(), u"oscuro"_s}}) {
        QApplication::setPalette(palette);
        w->resize(1280, 800);
        QTest::qWait(50);
        EXPECT_TRUE(w->grab().save(QStringLiteral(QV_BINARY_DIR) + u"/nueva-sesion-terminal-"_s + look + u".png"_s));
    }

    // The tool's transcript turns up: the same terminal, now the session's.
    const QString id = *p->record().claudeSessionId;
    claudeLog(u"-mi-tienda"_s, id, p->record().cwd, u"hola"_s);
    app->store().refresh();
    ASSERT_TRUE(waitFor([&] { return content()->selection() == id; }, 120000));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<SessionDetail*>(content()->detailView()) != nullptr; }));
    auto* session = qobject_cast<SessionDetail*>(content()->detailView());
    EXPECT_EQ(session->tab(), DetailTab::terminal);
    EXPECT_TRUE(waitFor([&] { return view->isVisible() && session->isAncestorOf(view); }));
    EXPECT_TRUE(t->running());
    // And the sheet opens once more.
    QTest::mouseClick(content()->newSessionButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForSheet());
}
