// SPDX-License-Identifier: GPL-3.0-or-later
// The new-session sheet with the real claude, offline against the loopback
// stand-in of its model API: the launch becomes its conversation once the
// tool has written it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "../../store/TerminalSupport.h"
#include "AppShellSupport.h"
#include "ModelStandIn.h"
#include "RealTools.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionForm.h"
#include "launch/PendingSession.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

NewSessionSheet* shownSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// The tool's transcript of `id`, wherever under ~/.claude/projects it went.
QString transcriptOf(const QString& id)
{
    // The file is named after the session id, but the folder under projects is the tool's choice,
    // so all of them are searched. The result is empty until the tool has written something.
    QDirIterator it(Paths::claudeDir() + u"/projects"_s, {id + u".jsonl"_s}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

TEST(NewSessionRealTool, CtrlNNameReturnAndTheLaunchBecomesItsSession)
{
    const QString claude = RealTools::dir() + u"/claude"_s;
    if (!QFile::exists(claude))
        GTEST_SKIP() << "claude is not installed in " << RealTools::dir().toStdString();
    ModelStandIn api;
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    // The terminal's login shell finds the real tool; the tool talks to
    // the stand-in and is past its first-run questions.
    const QString home = Paths::home();
    writeFile(home + u"/.bash_profile"_s,
              (u"export PATH='"_s + RealTools::dir() + u"':\"$PATH\"\nexport PS1='$ '\n"_s).toUtf8());
    qputenv("SHELL", "/bin/bash");
    // Exported before the application is built, so that the shell in its terminal, and the tool in
    // turn, inherit it.
    RealTools::exportEnvironment(RealTools::claudeEnvironment(api.port()));
    // Must match the name typed into the sheet further down: the tool's settings mark exactly this
    // folder as trusted, before it is created, so that no question holds up the launch.
    const QString folder = NewSessionForm::base() + u"/Mi tienda"_s;
    writeFile(
        home + u"/.claude.json"_s,
        (uR"({"hasCompletedOnboarding":true,"theme":"dark","customApiKeyResponses":{"approved":["sk-test"],"rejected":[]},)"_s
         + uR"("projects":{"%1":{"hasTrustDialogAccepted":true}}})"_s.arg(folder))
            .toUtf8());

    auto answers = std::make_shared<Prompter::Answers>();
    Prompter::install(answers);
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    ToolCheck::Status tools;
    tools.claudePath = claude;
    app->store().setTools(tools);
    app->handle({});
    SessionWindow* w = app->scenes().mainWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([] { return shownSheet() != nullptr; }, 20000));
    QLineEdit* name = shownSheet()->nameField();
    QInputMethodEvent typed;
    typed.setCommitString(u"Mi tienda"_s);
    QApplication::sendEvent(name, &typed);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !app->store().pending().isEmpty(); }, 30000));
    const PendingSession* pending = app->store().pending().first();
    ASSERT_TRUE(pending->record().claudeSessionId.has_value());
    // The id is copied because the pending launch disappears once it becomes a session, and the id
    // is still needed to find the transcript and that session.
    const QString id = *pending->record().claudeSessionId;
    // The terminal may be destroyed while the test waits, so each wait checks this pointer before
    // using it.
    QPointer<TerminalSession> terminal = pending->terminal();
    ASSERT_TRUE(terminal);

    // The tool is up in the launch's terminal; a first message makes it
    // write its conversation.
    ASSERT_TRUE(waitFor([&] { return terminal && terminal->busy(); }, 60000)) << screenText(*terminal).toStdString();
    // Its input line: the prompt mark and the mode line under it.
    ASSERT_TRUE(waitFor(
        [&] {
            return terminal && screenText(*terminal).contains(u"\u276F"_s)
                   && screenText(*terminal).contains(u"shift+tab"_s);
        },
        60000))
        << screenText(*terminal).toStdString();
    const auto written = [&] { return !transcriptOf(id).isEmpty(); };
    // Sends the message up to three times, waiting as long as 30 seconds after each, in case the
    // tool was not ready for the first. The result of the wait is ignored because the loop
    // condition and the assertion below look again.
    for (int attempt = 0; attempt < 3 && !written(); ++attempt) {
        terminal->type(u"Hola"_s, true);
        waitFor(written, 30000);
    }
    ASSERT_TRUE(written()) << screenText(*terminal).toStdString();

    // The next rescan gives the launch its conversation.
    ASSERT_TRUE(waitFor(
        [&] {
            // Asks for a rescan only when none is running and the launch is still pending, and
            // repeats on later polls, since one scan may come too early to see the transcript.
            if (!app->store().loading() && !app->store().pending().isEmpty())
                app->store().refresh();
            return app->store().pending().isEmpty();
        },
        60000));
    // The launch can leave the pending list before the load has finished, so the sessions are read
    // only after it has.
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 60000));
    const SessionInfo* session = nullptr;
    for (const SessionInfo& s : app->store().sessions())
        if (s.id == id)
            session = &s;
    ASSERT_TRUE(session);
    EXPECT_EQ(app->store().orgFor(id).name, u"Mi tienda"_s);
    EXPECT_EQ(app->store().effectiveStatus(*session), Status::enCurso);
    // The same terminal object must now be listed under the session's id: the running tool is
    // handed over, not started again.
    EXPECT_EQ(app->store().terminals().value(id), terminal.data());
    EXPECT_EQ(app->store().tabs().value(id), DetailTab::terminal);

    if (terminal)
        terminal->stop();
    // The tool is given time to end before the application that owns its terminal is destroyed.
    ASSERT_TRUE(waitFor([&] { return !terminal || !terminal->busy(); }, 30000));
    app.reset();
    Prompter::install(nullptr);
}
