// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"

namespace {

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
    const QStringList env = fresh.environment();
    fresh.apply();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(qEnvironmentVariableIsSet(name));
        EXPECT_FALSE(env.contains(QLatin1String(name) + QLatin1String("=/real/place")));
        EXPECT_EQ(childSees(QLatin1String(name)), QStringLiteral("unset"));
    }
}
