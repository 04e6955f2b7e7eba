// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "usage/UsageParser.h"
#include "usage/UsageStore.h"

// The usage store over logs that the real `claude` and `codex` write while
// the test runs, offline against the loopback stand-in of their model APIs.

namespace {

} // namespace

// Each tool runs exactly once and has finished before the store reads, so every total below
// expects one reply. The test is skipped when either program is absent or the loopback interface
// does not answer.
TEST(UsageRealTools, StoreCountsWhatTheToolsLogged)
{
    const QString claude = RealTools::dir() + QStringLiteral("/claude");
    const QString codex = RealTools::dir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << RealTools::dir().toStdString();
    // These figures are the source of the expected numbers further down: change one here and the
    // matching check has to change too.
    ModelStandIn api({QStringLiteral("MODEL_API_CLAUDE_USAGE=700,50,3000,40"),
                      QStringLiteral("MODEL_API_CODEX_USAGE=900,400,60"),
                      QStringLiteral("MODEL_API_CODEX_LIMITS=88:300:3600,20:10080:86400")});
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    const QString project = Paths::home() + QStringLiteral("/proyecto");
    QDir().mkpath(project);
    RealTools::writeCodexConfig(Paths::home() + QStringLiteral("/.codex"), api.port());
    const QStringList env = RealTools::environment(api.port());
    // A failed run would leave nothing to count, so a non-zero exit stops the test here and not
    // later as a puzzling total.
    ASSERT_EQ(runProcess(claude,
                         {QStringLiteral("-p"), QStringLiteral("--model"), QStringLiteral("claude-sonnet-4-5"),
                          QStringLiteral("Hola")},
                         env, 120000, project)
                  .exitCode,
              0);
    ASSERT_EQ(runProcess(codex,
                         {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Hola")}, env,
                         120000, project)
                  .exitCode,
              0);

    UsageStore store;
    store.refresh(true);
    // refresh() returns before the reading is done; the snapshot holds the new figures only once
    // loading() has gone false.
    ASSERT_TRUE(waitFor([&] { return !store.loading(); }, 60000));
    const UsageSnapshot& s = store.snapshot();
    const QDateTime now = QDateTime::currentDateTime();
    // Two of the Claude figures are joined as new input: 700 + 50 = 750. The 3000 stay apart as
    // cached and 40 is the output.
    EXPECT_EQ(s.totals(Family::claude, 1, now), (UsageTotals{750, 3000, 40, 1}));
    // The Codex input of 900 includes its 400 cached tokens, so new input is 900 - 400 = 500.
    EXPECT_EQ(s.totals(Family::openai, 1, now), (UsageTotals{500, 400, 60, 1}));
    ASSERT_EQ(s.codexLimits.size(), 2);
    EXPECT_EQ(s.codexLimits[0].windowMinutes, 300);
    EXPECT_EQ(s.codexLimits[0].usedPercent, 88);
    EXPECT_EQ(s.codexLimits[1].windowMinutes, 10080);
    const auto models = s.byModel(Family::openai, 30, now);
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0].model, QStringLiteral("gpt-5-codex"));
    // Of the two limits only the one at 88 % is high enough to warn; the other stands at 20 %.
    const auto warning = store.newWarning();
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->startsWith(QStringLiteral("¡ChatGPT casi se acaba! Límite de 5 horas: 88 % usado. ")))
        << warning->toStdString();

    // The model a conversation last used, from each tool's own file.
    const QStringList transcripts =
        QDir(Paths::claudeDir() + QStringLiteral("/projects")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one folder, and below exactly one file in it, so that first() has an element and it
    // belongs to the run above.
    ASSERT_EQ(transcripts.size(), 1);
    const QString folder = Paths::claudeDir() + QStringLiteral("/projects/") + transcripts.first();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.jsonl")});
    ASSERT_EQ(files.size(), 1);
    const auto claudeModel = UsageParser::lastModel(folder + QLatin1Char('/') + files.first(), Source::claude);
    ASSERT_TRUE(claudeModel);
    EXPECT_TRUE(claudeModel->startsWith(QStringLiteral("claude-"))) << claudeModel->toStdString();
}
