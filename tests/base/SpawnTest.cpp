// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "base/Spawn.h"

namespace {

// Whether the process has ended: gone, or a zombie nobody reaped yet.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && (text.at(close + 2) == 'Z' || text.at(close + 2) == 'X');
}

Spawn::Outcome sh(const QString& script, int timeoutMs = 5000, Spawn::Output output = Spawn::Output::Merged)
{
    Spawn::Options o;
    o.program = QStringLiteral("/bin/sh");
    o.arguments = {QStringLiteral("-c"), script};
    o.timeoutMs = timeoutMs;
    o.output = output;
    return Spawn::run(o);
}

} // namespace

TEST(Spawn, CollectsMergedOutputAndExitCode)
{
    const auto r = sh(QStringLiteral("echo out; echo err >&2; exit 3"));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.output.contains("out\n"));
    EXPECT_TRUE(r.output.contains("err\n"));
}

TEST(Spawn, RoutesTheStreamsAsAsked)
{
    const struct
    {
        Spawn::Output mode;
        QByteArray output;
        QByteArray errorOutput;
    } cases[] = {
        {Spawn::Output::Separate, "out\n", "err\n"},
        {Spawn::Output::StdoutOnly, "out\n", ""},
        {Spawn::Output::Discard, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        const auto r = sh(QStringLiteral("echo out; echo err >&2"), 5000, c.mode);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.errorOutput, c.errorOutput);
        EXPECT_TRUE(r.succeeded());
    }
}

TEST(Spawn, StandardInputIsTheNullDevice)
{
    const auto r = sh(QStringLiteral("cat; echo done"));
    EXPECT_EQ(r.output, "done\n");
}

TEST(Spawn, FeedsGivenInput)
{
    Spawn::Options o;
    o.program = QStringLiteral("cat");
    o.input = QByteArray(200000, 'x');
    const auto r = Spawn::run(o);
    EXPECT_EQ(r.output.size(), 200000);
}

TEST(Spawn, TimeOutKillsTheWholeGroup)
{
    // A grandchild that tells its id and would sleep a minute; the script
    // waits for the id, then sleeps a minute itself.
    const QString pidFile = Sandbox::current().root() + QLatin1String("/grandchild");
    const auto start = std::chrono::steady_clock::now();
    const auto r = sh(QStringLiteral("sh -c 'echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; exec sleep 60' '%1' & "
                                     "while [ ! -s '%1' ]; do sleep 0.01; done; sleep 60")
                          .arg(pidFile),
                      3000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_LT(elapsed, std::chrono::seconds(50)); // the time-out ended it, not the sleep
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the grandchild never started";
    const pid_t grandchild = pid_t(file.readAll().trimmed().toLong());
    ASSERT_GT(grandchild, 1);
    // Killed with its group: gone (or a zombie) long before its minute is up.
    EXPECT_TRUE(waitFor([&] { return ended(grandchild); }, 20000));
    if (!ended(grandchild))
        ::kill(grandchild, SIGKILL);
}

TEST(Spawn, GrandchildHoldingThePipeDoesNotHoldTheCaller)
{
    const auto start = std::chrono::steady_clock::now();
    const auto r = sh(QStringLiteral("echo hi; sleep 30 & exit 0"), 10000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, "hi\n");
    EXPECT_LT(elapsed, std::chrono::seconds(20)); // not held for the grandchild's 30 s
}

TEST(Spawn, MissingProgramIsNotStarted)
{
    Spawn::Options o;
    o.program = QStringLiteral("/nonexistent/quorvantel-tool");
    const auto r = Spawn::run(o);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(Spawn, UsesGivenEnvironmentAndFolder)
{
    Spawn::Options o;
    o.program = QStringLiteral("/bin/sh");
    o.arguments = {QStringLiteral("-c"), QStringLiteral("echo \"$QV_X\"; pwd")};
    o.environment = QStringList{QStringLiteral("QV_X=valor"), QStringLiteral("PATH=/usr/bin:/bin")};
    o.workingDirectory = QStringLiteral("/");
    const auto r = Spawn::run(o);
    EXPECT_EQ(r.output, "valor\n/\n");
}

TEST(Spawn, SignalDispositionsAreReset)
{
    // An ignored SIGTERM in the parent must not be inherited.
    ::signal(SIGTERM, SIG_IGN);
    const auto r = sh(QStringLiteral("kill -TERM $$; sleep 5"));
    ::signal(SIGTERM, SIG_DFL);
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST(Spawn, RelativePathEntriesArePassedOver)
{
    // A program named like a tool in a relative PATH entry of the working
    // folder must never be the one that runs.
    const QString dir = Sandbox::current().root() + QLatin1String("/project");
    ASSERT_TRUE(writeFile(dir + QLatin1String("/bin/qvtool"), "#!/bin/sh\necho wrong\n"));
    QFile::setPermissions(dir + QLatin1String("/bin/qvtool"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Spawn::findExecutable(QStringLiteral("qvtool"), QStringLiteral("bin:.")).isEmpty());
    Spawn::Options o;
    o.program = QStringLiteral("qvtool");
    o.environment = QStringList{QStringLiteral("PATH=bin")};
    o.workingDirectory = dir;
    EXPECT_FALSE(Spawn::run(o).started);
}

TEST(Spawn, DescriptorsWithoutCloseOnExecDoNotReachTheProgram)
{
    // Opened the way forkpty opens a pty: no close-on-exec.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    const auto r = sh(QStringLiteral("ls /proc/self/fd"));
    ::close(stray);
    ASSERT_TRUE(r.succeeded());
    QStringList fds = QString::fromUtf8(r.output).split(u'\n', Qt::SkipEmptyParts);
    fds.sort();
    // 0, 1, 2 and the one `ls` itself opens to read the folder.
    EXPECT_FALSE(fds.contains(QString::number(stray))) << qPrintable(fds.join(u' '));
    EXPECT_LE(fds.size(), 4) << qPrintable(fds.join(u' '));
}

TEST(Spawn, ProgramThatLeavesItsInputUnreadDoesNotEndTheCaller)
{
    // Far more than a pipe holds: the write meets a closed pipe.
    for (const QString& script : {QStringLiteral("exit 4"), QStringLiteral("exec 0<&-; sleep 0.2; echo closed")}) {
        SCOPED_TRACE(qPrintable(script));
        Spawn::Options o;
        o.program = QStringLiteral("/bin/sh");
        o.arguments = {QStringLiteral("-c"), script};
        o.input = QByteArray(8 * 1024 * 1024, 'x');
        const auto r = Spawn::run(o);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_FALSE(r.crashed);
    }
    // The thread's signal mask is as it was.
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
}

TEST(Spawn, RelativeProgramPathCountsFromTheCallersFolder)
{
    const QString root = Sandbox::current().root();
    ASSERT_TRUE(writeFile(root + QLatin1String("/tool/qvrel"), "#!/bin/sh\necho right\n"));
    QFile::setPermissions(root + QLatin1String("/tool/qvrel"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QDir::setCurrent(root));
    Spawn::Options o;
    o.program = QStringLiteral("tool/qvrel");
    o.workingDirectory = QStringLiteral("/");
    const auto r = Spawn::run(o);
    EXPECT_TRUE(r.succeeded()) << qPrintable(r.error);
    EXPECT_EQ(r.output, "right\n");
    // A folder is no program.
    EXPECT_TRUE(Spawn::findExecutable(QStringLiteral("./tool"), QString()).isEmpty());
}

namespace {

// Whether the process is gone: reaped, or a zombie nobody waited for yet.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(Spawn, TimeOutAsksTheGroupToEndBeforeKillingIt)
{
    // The trap runs as soon as the foreground sleep (in the same group) is
    // ended by the same SIGTERM; the grace is far longer than it needs.
    const QString marker = Sandbox::current().root() + QLatin1String("/terminated");
    Spawn::Options o;
    o.program = QStringLiteral("/bin/sh");
    o.arguments = {QStringLiteral("-c"),
                   QStringLiteral("trap 'echo limpio > \"%1\"; exit 0' TERM; echo listo; while :; do sleep 0.1; done")
                       .arg(marker)};
    o.timeoutMs = 300;
    o.graceMs = 20000;
    // The shell reports the sleep it lost on its error output.
    o.output = Spawn::Output::StdoutOnly;
    const auto r = Spawn::run(o);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.status(), 124);
    EXPECT_EQ(r.output, "listo\n");
    EXPECT_EQ(readFile(marker), "limpio\n");
}

TEST(Spawn, ProgramThatIgnoresTheTerminateRequestIsKilledAfterTheGrace)
{
    // SIGTERM ignored by the shell and, inherited, by its background sleep.
    Spawn::Options o;
    o.program = QStringLiteral("/bin/sh");
    o.arguments = {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 60 & echo $!; wait; wait")};
    o.timeoutMs = 200;
    o.graceMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    const auto r = Spawn::run(o);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status(), 124);
    // Never before the grace has passed; the bound above is only "it ended".
    EXPECT_GE(elapsed, std::chrono::milliseconds(o.timeoutMs + o.graceMs));
    EXPECT_LT(elapsed, std::chrono::seconds(50));
    bool isNumber = false;
    const qint64 sleeper = QString::fromUtf8(r.output).trimmed().toLongLong(&isNumber);
    ASSERT_TRUE(isNumber) << r.output.constData();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!processGone(sleeper) && std::chrono::steady_clock::now() < until)
        ::usleep(20000);
    EXPECT_TRUE(processGone(sleeper));
}

TEST(Spawn, StatusSaysHowTheProgramEnded)
{
    const struct
    {
        const char* script;
        int timeoutMs;
        int status;
    } cases[] = {
        {"exit 0", 10000, 0},
        {"exit 3", 10000, 3},
        {"kill -TERM $$", 10000, 128 + SIGTERM},
        {"kill -KILL $$", 10000, 128 + SIGKILL},
        {"sleep 30", 200, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(sh(QString::fromLatin1(c.script), c.timeoutMs).status(), c.status);
    }
}
