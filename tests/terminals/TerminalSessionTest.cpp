// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include "Sandbox.h"
#include "TerminalTestSupport.h"
#include "catalogue/Paths.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"

namespace {

QMap<QString, QString> baseEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
{
    QMap<QString, QString> env;
    for (const auto& [k, v] : vars)
        env.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return env;
}

// The process exists and has not ended (an ended one may wait as a zombie
// for whoever adopted it).
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

// The shells used below: bash is in every test image, with /bin/sh behind it.
void useShell()
{
    qputenv("SHELL", QFile::exists(QStringLiteral("/bin/bash")) ? "/bin/bash" : "/bin/sh");
    qputenv("PS1", "$ ");
}

} // namespace

TEST(TerminalLaunch, ShellArgumentsAndEnvironment)
{
    const auto plain = TerminalSession::launchFor(
        std::nullopt, baseEnv({{"SHELL", "/bin/bash"}, {"TERM", "dumb"}, {"LANG", "de_DE.UTF-8"}}));
    EXPECT_EQ(plain.shell, QStringLiteral("/bin/bash"));
    EXPECT_EQ(plain.arguments, (QStringList{QStringLiteral("-l"), QStringLiteral("-i")}));
    EXPECT_EQ(plain.argv0, QStringLiteral("-bash"));
    EXPECT_EQ(plain.environment.value(QStringLiteral("TERM")), QStringLiteral("xterm-256color"));
    EXPECT_EQ(plain.environment.value(QStringLiteral("COLORTERM")), QStringLiteral("truecolor"));
    EXPECT_EQ(plain.environment.value(QStringLiteral("LANG")), QStringLiteral("de_DE.UTF-8"));

    const auto noLang = TerminalSession::launchFor(std::nullopt, baseEnv({{"SHELL", "/bin/sh"}}));
    const QString lang = noLang.environment.value(QStringLiteral("LANG"));
    EXPECT_TRUE(lang == QStringLiteral("es_ES.UTF-8") || lang == QStringLiteral("C.UTF-8")) << qPrintable(lang);

    // No SHELL: the account's shell from the user database.
    const auto account = TerminalSession::launchFor(std::nullopt, {});
    EXPECT_FALSE(account.shell.isEmpty());
    EXPECT_EQ(account.environment.value(QStringLiteral("SHELL")), account.shell);

    const auto quoted = TerminalSession::launchFor(QStringLiteral("codex"), baseEnv({{"SHELL", "/opt/it's/sh"}}));
    EXPECT_EQ(quoted.arguments, (QStringList{QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"),
                                             QStringLiteral("codex; exec '/opt/it'\\''s/sh' -l -i")}));
    EXPECT_EQ(quoted.argv0, QStringLiteral("-sh"));
}

TEST(TerminalLaunch, TheToolsFoldersComeAfterTheProfileInTheShellsOwnLanguage)
{
    const QStringList tools{QStringLiteral("/home/ana/.local/bin/claude"), QStringLiteral("/opt/it's/codex")};
    const auto posix =
        TerminalSession::launchFor(QStringLiteral("claude --session-id x"), baseEnv({{"SHELL", "/bin/zsh"}}), tools);
    EXPECT_EQ(posix.arguments.value(3),
              QStringLiteral("[ \"$(command -v 'codex')\" = '/opt/it'\\''s/codex' ] || PATH='/opt/it'\\''s':\"$PATH\"; "
                             "[ \"$(command -v 'claude')\" = '/home/ana/.local/bin/claude' ] || "
                             "PATH='/home/ana/.local/bin':\"$PATH\"; export PATH; "
                             "claude --session-id x; exec '/bin/zsh' -l -i"));
    EXPECT_EQ(posix.command, QStringLiteral("claude --session-id x"));
    const auto fish = TerminalSession::launchFor(QStringLiteral("codex"), baseEnv({{"SHELL", "/usr/bin/fish"}}), tools);
    EXPECT_EQ(fish.arguments.value(3),
              QStringLiteral("set -gx PATH '/opt/it'\\''s' $PATH; set -gx PATH "
                             "'/home/ana/.local/bin' $PATH; codex; exec '/usr/bin/fish' -l -i"));
    // A shell of another language, and a plain shell, start as they are.
    const auto csh = TerminalSession::launchFor(QStringLiteral("codex"), baseEnv({{"SHELL", "/bin/tcsh"}}), tools);
    EXPECT_EQ(csh.arguments.value(3), QStringLiteral("codex; exec '/bin/tcsh' -l -i"));
    const auto plain = TerminalSession::launchFor(std::nullopt, baseEnv({{"SHELL", "/bin/bash"}}), tools);
    EXPECT_EQ(plain.arguments, (QStringList{QStringLiteral("-l"), QStringLiteral("-i")}));
}

// A real login shell whose profile sets PATH without the tool's folder.
TEST(TerminalSession, TheToolDetectionFoundIsTheOneThatStarts)
{
    useShell();
    const QString home = Sandbox::current().home();
    const auto tool = [&](const QString& folder, const char* says) {
        const QString path = folder + QStringLiteral("/claude");
        EXPECT_TRUE(writeFile(path, QByteArray("#!/bin/sh\necho ") + says + " \"$@\"\n"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    const QString found = tool(home + QStringLiteral("/.local/bin"), "DETECTADA");
    const QString other = tool(home + QStringLiteral("/otra"), "OTRA");
    ASSERT_TRUE(writeFile(home + QStringLiteral("/.bash_profile"),
                          ("PATH='" + QFile::encodeName(home) + "/otra:/usr/bin:/bin'\nexport PS1='$ '\n")));
    struct Case
    {
        QStringList tools;
        QString shown;
    } cases[] = {
        {{found}, QStringLiteral("DETECTADA --session-id abc")},
        // The profile's PATH finds the very tool: it is left as it is.
        {{other}, QStringLiteral("OTRA --session-id abc")},
        {{}, QStringLiteral("OTRA --session-id abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tools.join(u' ').toStdString());
        TerminalSession::setToolPaths(c.tools);
        TerminalSession s(QStringLiteral("tab"));
        s.start(home, QStringLiteral("claude --session-id abc; echo \"[$PATH]\""));
        EXPECT_TRUE(shows(s, c.shown)) << qPrintable(screenText(s));
        EXPECT_TRUE(shows(s, QStringLiteral("]"))) << qPrintable(screenText(s));
        // Once, and only where it was missing.
        EXPECT_EQ(screenText(s).count(QStringLiteral("/.local/bin")), c.tools == QStringList{found} ? 1 : 0)
            << qPrintable(screenText(s));
        s.stop();
    }
    TerminalSession::setToolPaths({});
}

TEST(TerminalSession, LabelNamesPlaceAndTool)
{
    struct Case
    {
        QString folder;
        std::optional<QString> command;
        QString name;
        QString label;
    } cases[] = {
        {Paths::home(), std::nullopt, {}, QStringLiteral("~ \u2014 sh")},
        {QStringLiteral("/srv/app"), QStringLiteral("codex resume x"), {}, QStringLiteral("app \u2014 codex")},
        {QStringLiteral("/srv/app"), QStringLiteral("claude"), {}, QStringLiteral("app \u2014 claude")},
        {QStringLiteral("/srv/app"), QStringLiteral("claude"), QStringLiteral("Revisión"),
         QStringLiteral("app \u2014 Revisión")},
    };
    qputenv("SHELL", "/bin/sh");
    for (const Case& c : cases) {
        TerminalSession s(QStringLiteral("tab"));
        s.setName(c.name);
        s.start(c.folder, c.command);
        EXPECT_EQ(s.label(), c.label);
        s.stop();
    }
}

TEST(TerminalSession, OutputReachesTheGridAndTheEndIsReported)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    QSignalSpy running(&s, &TerminalSession::runningChanged);
    QSignalSpy titles(&s, &TerminalSession::titleChanged);
    QSignalSpy finished(&s, &TerminalSession::finished);
    QSignalSpy bells(&s, &TerminalSession::bellRang);
    s.start(Sandbox::current().home(),
            QStringLiteral("printf '\\033]0;Título\\007hola \\033[31mrojo\\033[0m\\a\\n'; exit 3"));
    EXPECT_TRUE(s.running());
    ASSERT_TRUE(shows(s, QStringLiteral("hola rojo")));
    ASSERT_TRUE(waitFor([&] { return !s.title().isEmpty(); }));
    EXPECT_EQ(s.title(), QStringLiteral("Título"));
    EXPECT_EQ(titles.count(), 1);
    EXPECT_TRUE(waitFor([&] { return bells.count() == 1; })); // the BEL ending the title is no bell
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.exitCode(), 3);
    EXPECT_EQ(running.count(), 2);
    // Reaped: no child of ours is left.
    EXPECT_EQ(::waitpid(s.shellPid(), nullptr, WNOHANG), -1);
}

TEST(TerminalSession, ShellRunsInTheCleanEnvironment)
{
    useShell();
    qputenv("CLAUDECODE", "1");
    qputenv("CODEX_SANDBOX", "x");
    qunsetenv("LANG");
    TerminalSession s(QStringLiteral("tab"));
    s.start(Sandbox::current().home(),
            QStringLiteral("printf '[%s|%s|%s|%s]\\n' \"$TERM\" \"$CLAUDECODE$CODEX_SANDBOX\" "
                           "\"$CLAUDE_CODE_FORCE_SESSION_PERSISTENCE\" \"${LANG%%.*}\""));
    EXPECT_TRUE(waitFor([&] {
        return screenText(s).contains(QStringLiteral("[xterm-256color||1|es_ES]"))
               || screenText(s).contains(QStringLiteral("[xterm-256color||1|C]"));
    })) << qPrintable(screenText(s));
    s.stop();
}

TEST(TerminalSession, AShellThatCannotStartIsShownInTheTerminal)
{
    qputenv("SHELL", "/no/such/shell");
    TerminalSession s(QStringLiteral("tab"));
    QSignalSpy finished(&s, &TerminalSession::finished);
    s.start(Sandbox::current().home(), std::nullopt);
    EXPECT_TRUE(shows(s, QStringLiteral("No se pudo iniciar /no/such/shell:")));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(s.exitCode(), 127);
    EXPECT_FALSE(s.running());
}

TEST(TerminalSession, AFolderThatCannotBeEnteredRunsNothing)
{
    useShell();
    // A file in the way: the folder can neither be entered nor made.
    const QString home = Sandbox::current().home();
    const QString blocked = home + QStringLiteral("/bloqueo/proyecto");
    QFile in(home + QStringLiteral("/bloqueo"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.close();
    const QString marker = home + QStringLiteral("/corrio");
    TerminalSession s(QStringLiteral("tab"));
    QSignalSpy finished(&s, &TerminalSession::finished);
    s.start(blocked, QStringLiteral("pwd > '%1'").arg(marker));
    // The message is long enough to wrap: read the rows as one line.
    const QString expected = QStringLiteral("No se pudo entrar en la carpeta %1:").arg(blocked);
    EXPECT_TRUE(waitFor([&] { return screenText(s).remove(QLatin1Char('\n')).contains(expected); }))
        << qPrintable(screenText(s));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(s.exitCode(), 127);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(TerminalSession, SttySizeFollowsAResize)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    s.start(Sandbox::current().home(), std::nullopt);
    s.resize(33, 101);
    s.sendText(QStringLiteral("stty size\r"));
    EXPECT_TRUE(shows(s, QStringLiteral("33 101")));
    s.resize(20, 60);
    s.sendText(QStringLiteral("clear; stty size\r"));
    EXPECT_TRUE(shows(s, QStringLiteral("20 60")));
    s.stop();
}

TEST(TerminalSession, ErasingAWideCharacterRemovesAllOfItsBytes)
{
    // In the line discipline's own editing (a plain read), as when typing
    // an answer to a prompt.
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    s.start(Sandbox::current().home(), QStringLiteral("echo listo; read l; printf '<%s>' \"$l\" | od -An -tx1"));
    ASSERT_TRUE(shows(s, QStringLiteral("listo")));
    QThread::msleep(100);
    s.sendText(QStringLiteral("a\u00f1\u00f1"));
    s.sendBytes(QByteArrayLiteral("\x7f\r"));
    EXPECT_TRUE(shows(s, QStringLiteral("3c 61 c3 b1 3e"))) << qPrintable(screenText(s));
    s.stop();
}

TEST(TerminalSession, BusyWhileAJobRunsAndStopEndsIt)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    EXPECT_FALSE(s.busy());
    s.start(Sandbox::current().home(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !screenText(s).trimmed().isEmpty(); }));
    EXPECT_FALSE(s.busy());
    s.sendText(QStringLiteral("sleep 300\r"));
    ASSERT_TRUE(waitFor([&] { return s.busy(); }));
    const pid_t job = ::tcgetpgrp(s.ptyFd());
    QSignalSpy finished(&s, &TerminalSession::finished);
    s.stop();
    EXPECT_FALSE(s.running());
    EXPECT_FALSE(s.busy());
    s.stop(); // a second stop signals nothing
    // The job would sleep 300 s on its own: gone well before that, it was ended.
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1 && !running(job); }, 20000));
}

TEST(TerminalSession, StopKillsAGroupThatIgnoresHangupsInItsSessionOnly)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    s.start(Sandbox::current().home(), QStringLiteral("trap '' HUP TERM; sleep 300"));
    ASSERT_TRUE(waitFor([&] { return s.busy(); }));
    const pid_t shell = s.shellPid();
    const pid_t job = ::tcgetpgrp(s.ptyFd());
    QSignalSpy finished(&s, &TerminalSession::finished);
    s.stop();
    // SIGHUP and SIGTERM are ignored; the delayed SIGKILL ends the session.
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(running(shell));
    EXPECT_TRUE(running(job));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1 && !running(job); }, 20000));
}

// Run by the next test in a process of its own: a terminal whose job
// ignores hangups, stopped just before the program ends.
TEST(TerminalSessionAtExit, StopsAJobAndEnds)
{
    const QString pidFile = qEnvironmentVariable("QV_TERMINAL_JOB_FILE");
    if (pidFile.isEmpty())
        GTEST_SKIP() << "run by TerminalSession.StoppedRightBeforeTheProgramEndsLeavesNoJob";
    useShell();
    auto* s = new TerminalSession(QStringLiteral("tab"));
    s->start(Sandbox::current().home(), QStringLiteral("trap '' HUP TERM; sleep 300"));
    ASSERT_TRUE(waitFor([&] { return s->busy(); }));
    ASSERT_TRUE(writeFile(pidFile, QByteArray::number(::tcgetpgrp(s->ptyFd()))));
    delete s; // stops it; the program ends right after
}

TEST(TerminalSession, StoppedRightBeforeTheProgramEndsLeavesNoJob)
{
    const QString pidFile = Sandbox::current().root() + QStringLiteral("/job");
    const ProcessRun run = runProcess(QCoreApplication::applicationFilePath(),
                                      {QStringLiteral("--gtest_filter=TerminalSessionAtExit.StopsAJobAndEnds")},
                                      {QStringLiteral("QV_TERMINAL_JOB_FILE=") + pidFile});
    ASSERT_EQ(run.exitCode, 0) << run.out.constData();
    const pid_t job = pid_t(readFile(pidFile).toLong());
    ASSERT_GT(job, 1);
    // The end of the program waited for the job and killed it.
    EXPECT_TRUE(waitFor([&] { return !running(job); }, 20000));
    if (running(job))
        ::kill(job, SIGKILL);
}

TEST(TerminalSession, TypedTextIsOneCleanBracketedPaste)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    // cat -v shows every byte it gets, ESC as ^[.
    s.start(Sandbox::current().home(), QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(waitFor([&] { return s.busy(); }));
    QThread::msleep(200);
    // Without submit no carriage return follows: cat has no line to show yet.
    s.type(QStringLiteral("cero"), false);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 700)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(screenText(s).contains(QStringLiteral("cero"))) << qPrintable(screenText(s));
    s.type(QStringLiteral("uno\x1b[201~;dos\x07\r\u009b\ttres\u00f1"), true);
    // ESC, BEL, CR and the C1 CSI are gone; the tab stays (shown as a jump).
    EXPECT_TRUE(shows(s, QStringLiteral("^[[200~cero^[[201~^[[200~uno[201~;dos   tresM-CM-1^[[201~")))
        << qPrintable(screenText(s));
    s.stop();
}

TEST(TerminalSession, SubmitIsDroppedWhenTheSessionIsGone)
{
    useShell();
    auto* s = new TerminalSession(QStringLiteral("tab"));
    s->start(Sandbox::current().home(), std::nullopt);
    s->type(QStringLiteral("x"), true);
    delete s; // the pending carriage return must not touch a freed session
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    SUCCEED();
}

// The terminal's thread is busy parsing, or still writing a paste the
// program does not read, when the session goes: nothing it does afterwards
// may touch the freed session, and the program still ends.
TEST(TerminalSession, DestroyedWhileOutputFloodsOrAPasteIsWritten)
{
    useShell();
    struct Row
    {
        const char* command;
        qsizetype pasted; // characters typed just before the session goes
        bool floods;      // the program writes without end
        bool moves;       // the screen goes on changing after the paste
    };
    const std::vector<Row> rows = {
        {"yes", 0, true, false},                    // output only
        {"yes", 4 << 20, true, true},               // a paste waits behind a full input queue
        {"stty -echo; cat", 4 << 20, false, false}, // cat reads the paste while it is written
        {"cat", 4 << 20, false, true},              // the paste comes back as a flood of echo
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        auto* s = new TerminalSession(QStringLiteral("tab"));
        s->start(Sandbox::current().home(), QString::fromUtf8(r.command));
        ASSERT_TRUE(waitFor([&] { return s->busy(); }));
        if (r.floods) {
            ASSERT_TRUE(waitFor([&] { return screenText(*s).count(QStringLiteral("y\n")) > 10; }));
        }
        const pid_t shell = s->shellPid();
        int changes = 0;
        QObject::connect(s, &TerminalSession::screenChanged, [&] { ++changes; });
        if (r.pasted > 0)
            s->type(QString(r.pasted, u'a'), false);
        if (r.moves) {
            ASSERT_TRUE(waitFor([&] { return changes > 0; }));
        }
        delete s;
        // Whatever the thread posted before it was stopped is dropped with the session.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(waitFor([&] { return !running(shell); }, 20000));
    }
}

TEST(TerminalSession, DropsArePastedWhileAToolIsBusyAndTypedOtherwise)
{
    useShell();
    const QString dir = Sandbox::current().root() + QStringLiteral("/a b");
    QDir().mkpath(dir);
    const QList<QUrl> urls{QUrl::fromLocalFile(dir)};
    int dropped = 0;

    TerminalSession tool(QStringLiteral("tab"));
    tool.onDropped = [&] { ++dropped; };
    tool.start(Sandbox::current().home(), QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(waitFor([&] { return tool.busy(); }));
    QThread::msleep(200);
    tool.insert(urls);
    tool.sendText(QStringLiteral("\r"));
    EXPECT_TRUE(shows(tool, QStringLiteral("^[[200~") + dir.section(QLatin1Char('/'), 0, -2)
                                + QStringLiteral("/a\\ b ^[[201~")));
    EXPECT_EQ(dropped, 1);
    tool.stop();

    TerminalSession shell(QStringLiteral("tab"));
    shell.start(Sandbox::current().home(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !screenText(shell).trimmed().isEmpty(); }));
    shell.sendText(QStringLiteral("cd "));
    shell.insert(urls);
    shell.sendText(QStringLiteral("\rpwd\r"));
    EXPECT_TRUE(waitFor([&] {
        const QStringList lines = screenText(shell).split(QLatin1Char('\n'));
        return lines.contains(dir);
    }));
    shell.stop();
}

TEST(TerminalSession, FloodDoesNotHoldTheEventLoop)
{
    useShell();
    TerminalSession s(QStringLiteral("tab"));
    s.start(Sandbox::current().home(), QStringLiteral("head -c 30000000 /dev/zero | tr '\\0' 'x'; echo; echo FIN"));
    // A timer keeps firing while the output is parsed.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start(20);
    ASSERT_TRUE(shows(s, QStringLiteral("FIN"), 60000));
    EXPECT_GT(ticks, 0);
    s.stop();
}

TEST(TerminalSession, ClosedWhileAJobRunsLeavesNoProcessOrZombie)
{
    useShell();
    pid_t shell = -1;
    pid_t job = -1;
    {
        TerminalSession s(QStringLiteral("tab"));
        s.start(Sandbox::current().home(), QStringLiteral("trap '' HUP TERM; sleep 300"));
        ASSERT_TRUE(waitFor([&] { return s.busy(); }));
        shell = s.shellPid();
        job = ::tcgetpgrp(s.ptyFd());
    }
    // Once the session is gone, the job ends and the shell is reaped (a
    // zombie would keep its entry in /proc).
    EXPECT_TRUE(waitFor([&] { return !running(job); }, 20000));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(shell)); }, 20000));
}
