// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's new-item commands, the tray menu and the work at launch
// and quit, over the real application shell and store. A stand-in named
// claude on the login shell's PATH prints "LISTO" and keeps the terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include "AppShellSupport.h"
#include "agent/VaultAgentServer.h"
#include "app/widgets/AgentSocketLifetime.h"
#include "mainwindow/widgets/ContentView.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "app/widgets/TrayIcon.h"
#include "catalogue/Paths.h"
#include "launch/LaunchFile.h"
#include "launch/NewSessionForm.h"
#include "launch/PendingSession.h"
#include "launch/ReferenceDate.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "settings/Settings.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Writes the script and makes it executable for its owner, then puts its folder first on the PATH
// in the profile that bash reads as a login shell. SHELL is set for the whole process, so this has
// to run before a terminal starts.
QString standInClaude()
{
    const QString bin = Sandbox::current().root() + u"/bin"_s;
    const QString path = bin + u"/claude"_s;
    // After printing its line the script becomes cat, which goes on reading the terminal and so
    // keeps the process alive until it is stopped or its input ends.
    writeFile(path, "#!/bin/sh\necho LISTO\nexec cat > /dev/null\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(Paths::home() + u"/.bash_profile"_s, ("export PATH='" + bin + "':\"$PATH\"\nexport PS1='$ '\n").toUtf8());
    qputenv("SHELL", "/bin/bash");
    return path;
}

// A dialog with a parent is still a top-level widget, so it is found here. The visibility check
// passes over a sheet that has been closed but not yet destroyed.
NewSessionSheet* shownSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Records the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler() calls this slot by its name as a string, so renaming it means changing that
    // call too. It also needs Q_OBJECT, and with it the moc include at the end.
    void open(const QUrl& url) { opened << url; }
};

class Menus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile and SHELL must be in place before the application exists, as its terminals
        // inherit this environment.
        claude = standInClaude();
        answers = std::make_shared<Prompter::Answers>();
        Prompter::install(answers);
        app = std::make_unique<QuorvantelApp>();
        ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
        ToolCheck::Status tools;
        tools.claudePath = claude;
        app->store().setTools(tools);
    }
    void TearDown() override
    {
        // An open sheet is dismissed first, then the terminals are stopped, and only then is the
        // application destroyed. The prompter answers stay installed until after that.
        if (NewSessionSheet* s = shownSheet())
            s->reject();
        for (TerminalSession* t : app->store().terminals())
            t->stop();
        // Terminals are reached through the windows' tabs as well as through the store, so one
        // that is listed in only one of the two is stopped too.
        for (WindowModel* w : app->store().windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
        app.reset();
        Prompter::install(nullptr);
    }
    // An empty argument list stands for a plain start, after which the tests count on a main
    // window that shows.
    SessionWindow* main()
    {
        app->handle({});
        return app->scenes().mainWindow();
    }

    QString claude;
    std::shared_ptr<Prompter::Answers> answers;
    std::unique_ptr<QuorvantelApp> app;
};

TEST_F(Menus, CtrlNOpensTheSheetAndReturnStartsTheSession)
{
    SessionWindow* w = main();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
    // Not at once: 0.35 s later (checked only while the machine kept up).
    EXPECT_FALSE(shownSheet());
    ASSERT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
    NewSessionSheet* sheet = shownSheet();
    EXPECT_EQ(sheet->parentWidget(), w);
    EXPECT_TRUE(app->store().mainWindow()->showNewSession());

    QLineEdit* name = sheet->nameField();
    QInputMethodEvent typed;
    // Commits the whole name in one event, as an input method does, without depending on a
    // keyboard layout.
    typed.setCommitString(u"Mi tienda"_s);
    QApplication::sendEvent(name, &typed);
    // Return closes the sheet and it is then destroyed, so from here it is watched through a
    // QPointer and the raw pointer is not used again.
    QPointer<NewSessionSheet> watched = sheet;
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !app->store().pending().isEmpty(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
    EXPECT_FALSE(app->store().mainWindow()->showNewSession());

    const QString folder = NewSessionForm::base() + u"/Mi tienda"_s;
    QProcess git;
    git.start(u"git"_s, {u"-C"_s, folder, u"log"_s, u"--format=%s"_s});
    ASSERT_TRUE(git.waitForFinished());
    // The log prints one subject per commit. Matching the whole output therefore shows that the
    // new folder is a repository with exactly one commit.
    EXPECT_EQ(git.readAllStandardOutput().trimmed(), QByteArray("Inicio de la sesión"));

    const PendingSession* p = app->store().pending().first();
    const LaunchRecord& r = p->record();
    ASSERT_TRUE(r.claudeSessionId.has_value());
    QByteArray cwd = folder.toUtf8();
    // The launch file writes slashes escaped, so a folder /a/b is expected in it as \/a\/b.
    cwd.replace("/", "\\/");
    // The file is compared byte for byte: the order of the keys, the absence of spaces and the
    // shortest decimal form of the date all count. Any change to how records are written has to be
    // made here as well.
    const QByteArray expected =
        "[{\"id\":\"" + r.id.toUtf8() + "\",\"name\":\"Mi tienda\",\"cwd\":\"" + cwd
        + "\",\"source\":\"claude\",\"started\":" + ReferenceDate::shortestDecimal(ReferenceDate::toSeconds(r.started))
        + ",\"claudeSessionId\":\"" + r.claudeSessionId->toUtf8() + "\"}]";
    EXPECT_EQ(readFile(LaunchFile::path()), expected);
    // The active window takes the selection request and clears it.
    const auto selectedInAWindow = [&r] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (const auto* content = w->findChild<ContentView*>())
                if (content->selection() == r.id)
                    return true;
        return false;
    };
    // Both outcomes are valid, depending on whether a window has already taken the request: it is
    // still in the store, or it is gone and some window has the launch selected.
    EXPECT_TRUE(app->store().selectRequest() == r.id || selectedInAWindow());
    ASSERT_TRUE(p->terminal());
}

TEST_F(Menus, NewSessionBringsUpTheMainWindowOnlyWhenNoneIsOpen)
{
    SessionWindow* w = main();
    QMenu* file = menuNamed(w, u"Archivo"_s);
    QAction* item = actionNamed(file, u"Nueva sesión…"_s);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(u"Ctrl+N"_s));

    // Minimised counts as open: it stays as it is.
    w->showMinimized();
    QTest::qWait(20);
    ASSERT_TRUE(w->isMinimized());
    item->trigger();
    ASSERT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
    EXPECT_TRUE(w->isMinimized());
    shownSheet()->reject();
    // Gives the rejected sheet time to go, so that the wait further down cannot find the old one.
    QTest::qWait(20);

    // Closed (the main window only hides): it comes back first.
    w->showNormal();
    w->close();
    ASSERT_FALSE(w->isVisible());
    item->trigger();
    // Checked without waiting: the window has to be back by the time trigger() returns, while the
    // sheet may come later.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
}

TEST_F(Menus, TheFileItemsAct)
{
    SessionWindow* w = main();
    QMenu* file = menuNamed(w, u"Archivo"_s);
    ASSERT_TRUE(file);
    QStringList texts;
    // Text and shortcut are joined by a space, so an item with no shortcut ends in one, as "Abrir
    // carpeta del archivo " does below. Only the first nine entries are compared, and later ones
    // may change freely.
    for (QAction* a : file->actions())
        texts << (a->isSeparator() ? u"—"_s : a->text() + u' ' + a->shortcut().toString());
    EXPECT_EQ(texts.mid(0, 9),
              (QStringList{u"Nueva sesión… Ctrl+N"_s, u"Nueva ventana Ctrl+Shift+N"_s,
                           u"Abrir ventana principal Ctrl+0"_s, u"Ver un archivo… Ctrl+O"_s,
                           u"Bóveda segura… Ctrl+Shift+B"_s, u"—"_s, u"Actualizar y respaldar Ctrl+R"_s,
                           u"Abrir carpeta del archivo "_s, u"Importar exportación de ChatGPT… Ctrl+I"_s}));

    actionNamed(file, u"Actualizar y respaldar"_s)->trigger();
    // Loading must already be on when trigger() returns. Otherwise the next wait could pass before
    // the rescan had begun.
    EXPECT_TRUE(app->store().loading());
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));

    UrlCatcher catcher;
    // While this handler is set, file addresses go to the catcher and no file manager opens. It is
    // removed straight after the trigger because the catcher lives only in this test.
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    actionNamed(file, u"Abrir carpeta del archivo"_s)->trigger();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(Paths::archive())});

    QString asked;
    // Records what was asked and answers as a user who cancels, so nothing is imported.
    answers->path = [&](const QString& kind, const QString& message) -> std::optional<QString> {
        asked = kind + u'|' + message;
        return std::nullopt;
    };
    // Hidden on purpose: the import has to bring the window back before it asks for a file.
    w->hide();
    actionNamed(file, u"Importar exportación de ChatGPT…"_s)->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, u"open|"_s + Store::importPanelMessage());

    const int before = int(app->store().windows().size());
    actionNamed(file, u"Nueva ventana"_s)->trigger();
    // One screen here, and the main window shows on it: refused, with the notice.
    EXPECT_EQ(int(app->store().windows().size()), before);
    EXPECT_TRUE(app->store().noticeIsWarning());

    w->hide();
    actionNamed(file, u"Abrir ventana principal"_s)->trigger();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Menus, TheTrayMenu)
{
    QMenu* menu = app->tray().menu();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? u"—"_s : a->text());
    EXPECT_EQ(texts,
              (QStringList{u"Nueva sesión…"_s, u"Abrir Quorvantel AI Pro"_s, u"Bóveda segura…"_s, u"—"_s, u"Ajustes…"_s,
                           u"Buscar actualizaciones…"_s, u"—"_s, u"Salir de Quorvantel AI Pro"_s}));
    EXPECT_EQ(actionNamed(menu, u"Salir de Quorvantel AI Pro"_s)->shortcut(), QKeySequence(u"Ctrl+Q"_s));

    // main() is not called in this test, so showing the window is entirely the work of this
    // action.
    actionNamed(menu, u"Abrir Quorvantel AI Pro"_s)->trigger();
    SessionWindow* w = app->scenes().mainWindow();
    ASSERT_TRUE(w && w->isVisible());

    // Always the main window first, even while it is only minimised.
    w->showMinimized();
    QTest::qWait(20);
    actionNamed(menu, u"Nueva sesión…"_s)->trigger();
    // The opposite of the File menu's command, which leaves a minimised window as it is.
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
}

TEST_F(Menus, QuitClosesAnOpenAgentSocketAndLeavesAClosedOnesPath)
{
    VaultAgentServer& server = VaultAgentServer::shared();
    // The setting comes first because atStart() opens the socket only when access is turned on.
    ASSERT_TRUE(Settings::shared().setBool(SettingKey::vaultAgentAccess, true));
    AgentSocketLifetime::atStart();
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(QFileInfo::exists(server.path()));
    AgentSocketLifetime::atQuit();
    EXPECT_FALSE(server.listening());
    EXPECT_FALSE(QFileInfo::exists(server.path()));

    // Closed: whatever lies at its path stays.
    ASSERT_TRUE(Settings::shared().setBool(SettingKey::vaultAgentAccess, false));
    AgentSocketLifetime::atStart();
    writeFile(server.path(), "ajeno");
    AgentSocketLifetime::atQuit();
    // The content is compared, not just the existence, so a file that had been removed and made
    // anew would be noticed.
    EXPECT_EQ(readFile(server.path()), QByteArray("ajeno"));
    // Leaves the path free for whatever uses the shared server next in this process.
    QFile::remove(server.path());
}

} // namespace

#include "MenusTest.moc"
