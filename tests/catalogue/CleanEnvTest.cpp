// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "Sandbox.h"
#include "base/Spawn.h"
#include "catalogue/CleanEnv.h"
#include "catalogue/Paths.h"

TEST(CleanEnv, DropsWhatASurroundingToolSessionLeaves)
{
    struct Var
    {
        const char* name;
        const char* value;
        const char* expected; // nullptr: removed
    } vars[] = {
        {"CLAUDECODE", "1", nullptr},
        {"CLAUDE_PID", "123", nullptr},
        {"CLAUDE_EFFORT", "high", nullptr},
        {"CLAUDE_CODE_ENTRYPOINT", "cli", nullptr},
        {"CLAUDE_CODE_SSE_PORT", "4242", nullptr},
        {"CODEX_HOME", "/elsewhere", nullptr},
        {"CODEX_SANDBOX", "seatbelt", nullptr},
        {"CLAUDE_CODE_FORCE_SESSION_PERSISTENCE", "0", "1"},
        {"CLAUDE_CODE", "stays", "stays"},
        {"CLAUDE_CODEX", "stays", "stays"},
        {"CLAUDECODE_X", "stays", "stays"},
        {"claude_code_lower", "stays", "stays"},
        {"CODEX", "stays", "stays"},
        {"MY_CODEX_THING", "stays", "stays"},
        {"ANTHROPIC_BASE_URL", "http://127.0.0.1:1", "http://127.0.0.1:1"},
        {"QV_WITH_EQUALS", "a=b=c", "a=b=c"},
    };
    for (const Var& v : vars)
        qputenv(v.name, v.value);
    const QMap<QString, QString> env = CleanEnv::forTools();
    for (const Var& v : vars) {
        const QString name = QString::fromLatin1(v.name);
        if (v.expected)
            EXPECT_EQ(env.value(name, QStringLiteral("<absent>")), QString::fromLatin1(v.expected)) << v.name;
        else
            EXPECT_FALSE(env.contains(name)) << v.name;
    }
    EXPECT_EQ(env.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));

    // What a started program really sees.
    Spawn::Options opt;
    opt.program = QStringLiteral("/usr/bin/env");
    opt.environment = CleanEnv::entries(env);
    const Spawn::Outcome out = Spawn::run(opt);
    ASSERT_TRUE(out.succeeded());
    const QStringList seen = QString::fromUtf8(out.output).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(seen.contains(QStringLiteral("CLAUDE_CODE_FORCE_SESSION_PERSISTENCE=1")));
    EXPECT_TRUE(seen.contains(QStringLiteral("QV_WITH_EQUALS=a=b=c")));
    EXPECT_FALSE(seen.contains(QStringLiteral("CLAUDECODE=1")));
}

TEST(CleanEnv, PathPutsTheToolFoldersFirst)
{
    const QString prefix = Paths::home() + QLatin1String("/.local/bin:/opt/homebrew/bin:/usr/local/bin:");
    struct Case
    {
        std::optional<QByteArray> inherited;
        QString expected;
    } cases[] = {
        {QByteArray("/usr/bin:/bin"), prefix + QLatin1String("/usr/bin:/bin")},
        {QByteArray(""), prefix},
        {std::nullopt, prefix + QLatin1String("/usr/bin:/bin:/usr/sbin:/sbin")},
    };
    const QByteArray saved = qgetenv("PATH");
    for (const Case& c : cases) {
        if (c.inherited)
            qputenv("PATH", *c.inherited);
        else
            qunsetenv("PATH");
        EXPECT_EQ(CleanEnv::forTools().value(QStringLiteral("PATH")), c.expected);
    }
    qputenv("PATH", saved);
}
