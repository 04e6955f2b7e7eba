// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <signal.h>

#include <vector>

#include <QDir>
#include <QFile>

#include "Sandbox.h"

namespace {

// Checks that the sandbox's environment reaches child processes, that host variables are kept out
// of it, and that programs left running end with their sandbox. The first two go through
// childSees, which has a shell print one variable and so reports what a child really gets. The
// word "unset" comes back only for a variable that does not exist; an empty one gives an empty
// string. The name is pasted into the script, so it must be a plain variable name.
QString childSees(const QString& name)
{
    const ProcessRun r = runProcess(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("printf %s \"${%1-unset}\"").arg(name)});
    return QString::fromUtf8(r.out);
}

} // namespace

TEST(Sandbox, ChildProcessesLiveInTheThrowAwayHome)
{
    const Sandbox& box = Sandbox::current();
    const struct
    {
        const char* name;
        QString expected;
    } cases[] = {
        {"HOME", box.home()},
        {"QUORVANTEL_HOME", box.home()},
        {"QUORVANTEL_SUPPORT", box.support()},
        {"XDG_CONFIG_HOME", box.config()},
        {"XDG_DATA_HOME", box.data()},
        {"XDG_RUNTIME_DIR", box.runtime()},
        {"XDG_CACHE_HOME", box.home() + QLatin1String("/.cache")},
        {"XDG_STATE_HOME", box.home() + QLatin1String("/.local/state")},
        {"GIT_CONFIG_GLOBAL", box.gitConfig()},
        {"TMPDIR", box.root()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(childSees(QLatin1String(c.name)), c.expected);
        // Equality alone would also hold if the sandbox handed out a folder of the real user, so
        // each path must lie below its root as well.
        EXPECT_TRUE(c.expected.startsWith(box.root()));
    }
}

TEST(Sandbox, HostVariablesThatLeadElsewhereAreRemoved)
{
    const char* names[] = {"CODEX_HOME",     "CLAUDE_CONFIG_DIR", "ANTHROPIC_API_KEY",
                           "OPENAI_API_KEY", "GIT_DIR",           "GIT_WORK_TREE"};
    for (const char* name : names)
        qputenv(name, "/real/place");
    // As a runner would have them before the test main made its sandbox.
    Sandbox fresh;
    // Taken before apply(), so environment() has to leave the variables out itself and cannot just
    // copy a process environment that was already cleared.
    const QStringList env = fresh.environment();
    fresh.apply();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(qEnvironmentVariableIsSet(name));
        EXPECT_FALSE(env.contains(QLatin1String(name) + QLatin1String("=/real/place")));
        EXPECT_EQ(childSees(QLatin1String(name)), QStringLiteral("unset"));
    }
}

TEST(Sandbox, WhatATestLeftRunningEndsWithItsSandbox)
{
    // Three kinds of leftovers, each in a session of its own with parent 1
    // (as a tool's daemon is): a program started from the sandbox's folder,
    // one whose executable lies in it, and one that only has its home.
    std::vector<pid_t> left;
    {
        Sandbox box;
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), box.home() + QStringLiteral("/demonio")));
        // The redirections let go of the shell's output pipe, so the run need not last the 300
        // seconds. A background job of a script leads no process group, so setsid execs without
        // forking and $! stays the id of the program itself.
        const QString start = QStringLiteral("setsid %1 300 </dev/null >/dev/null 2>&1 & echo $!");
        const QStringList ways = {start.arg(QStringLiteral("/bin/sleep")),
                                  QStringLiteral("cd / && ") + start.arg(box.home() + QStringLiteral("/demonio")),
                                  QStringLiteral("cd / && HOME=") + box.home() + u' '
                                      + start.arg(QStringLiteral("/bin/sleep"))};
        for (const QString& way : ways) {
            const ProcessRun run =
                runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), way}, {}, 30000, box.home());
            ASSERT_EQ(run.exitCode, 0);
            left.push_back(pid_t(run.out.trimmed().toInt()));
            ASSERT_GT(left.back(), 0);
        }
        // The shell prints the id before setsid has become the program, so the list is polled
        // until all three are in it. Then the block ends, and the sandbox with it.
        ASSERT_TRUE(waitFor([&] { return box.leftovers().size() >= 3; }));
    }
    // Gone, or a zombie left for its parent to reap.
    const auto ended = [](pid_t pid) {
        // Signal 0 only tests whether the id exists. A zombie still answers, hence the look at its
        // state below.
        if (::kill(pid, 0) != 0)
            return true;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // The program name stands in parentheses and may hold a ")" itself, so the last one
        // counts: in "12 (demonio) Z 1" the state letter is two places after it.
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) == "Z";
    };
    for (const pid_t pid : left)
        EXPECT_TRUE(waitFor([&] { return ended(pid); })) << pid;
    EXPECT_FALSE(QDir(Sandbox::current().root()).isEmpty()); // the test's own sandbox stays
}
