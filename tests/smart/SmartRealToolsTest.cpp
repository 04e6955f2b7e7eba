// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/SmartEventLines.h"
#include "smart/SmartEvents.h"
#include "smart/SmartTurns.h"

// The real `claude` and `codex` in their JSON-stream modes, offline against
// the loopback stand-in of their model APIs: what they print today is what
// the folding must understand, turn after turn of one resumed conversation.

namespace {

// The argument vector of one run of a session that is not autonomous.
QStringList arguments(const SmartSession& s, const Engine& engine, const QString& prompt)
{
    if (engine.source == Source::claude) {
        QStringList a = {QStringLiteral("-p"),
                         prompt,
                         QStringLiteral("--output-format"),
                         QStringLiteral("stream-json"),
                         QStringLiteral("--verbose"),
                         QStringLiteral("--permission-mode"),
                         QStringLiteral("acceptEdits")};
        if (!engine.model.isEmpty())
            a << QStringLiteral("--model") << engine.model;
        if (!s.claudeSessionIds.isEmpty())
            a << QStringLiteral("--resume") << s.claudeSessionIds.constLast();
        return a;
    }
    QStringList a;
    if (s.codexThreadId)
        a = {QStringLiteral("exec"),   QStringLiteral("resume"),
             QStringLiteral("--json"), QStringLiteral("--skip-git-repo-check"),
             QStringLiteral("-c"),     QStringLiteral("sandbox_mode=\"workspace-write\"")};
    else
        a = {QStringLiteral("exec"), QStringLiteral("--json"), QStringLiteral("--skip-git-repo-check"),
             QStringLiteral("-s"), QStringLiteral("workspace-write")};
    if (!engine.model.isEmpty())
        a << QStringLiteral("-m") << engine.model;
    if (s.codexThreadId)
        a << *s.codexThreadId;
    a << prompt;
    return a;
}

// One turn as the runner runs it: the turn is added, the tool's events are
// folded in order, and the end of the process closes it.
void runTurn(SmartSession& s, const Engine& engine, const QString& request, const QStringList& env, const QString& cwd)
{
    const std::optional<QString> context = SmartTurns::sharedContext(s, engine.source);
    SmartTurn t;
    t.prompt = request;
    t.engine = engine;
    t.sharedContext = context.has_value();
    s.turns << t;
    const qsizetype index = s.turns.size() - 1;
    const QString program =
        RealTools::dir() + (engine.source == Source::claude ? QStringLiteral("/claude") : QStringLiteral("/codex"));
    const ProcessRun run =
        runProcess(program, arguments(s, engine, context.value_or(QString()) + request), env, 120000, cwd);
    SmartEventLines lines;
    for (const QJsonObject& e : lines.feed(run.out))
        SmartEvents::handle(s, e, engine.source, index);
    SmartTurns::close(s, index, run.exitCode, QString::fromUtf8(run.err));
}

} // namespace

TEST(SmartRealTools, MixedConversationFoldsWhatTheToolsPrint)
{
    const QString claude = RealTools::dir() + QStringLiteral("/claude");
    const QString codex = RealTools::dir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << RealTools::dir().toStdString();
    const QString log = Paths::home() + QStringLiteral("/peticiones.jsonl");
    ModelStandIn api({QStringLiteral("MODEL_API_CLAUDE_USAGE=700,50,3000,40"),
                      QStringLiteral("MODEL_API_CODEX_USAGE=900,400,60"), QStringLiteral("MODEL_API_LOG=") + log});
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    const QString project = Paths::home() + QStringLiteral("/proyecto");
    QDir().mkpath(project);
    RealTools::writeCodexConfig(Paths::home() + QStringLiteral("/.codex"), api.port());
    const QStringList env = RealTools::environment(api.port());
    const QString answer = QStringLiteral("Respuesta de prueba del modelo.");

    SmartSession s;
    s.cwd = project;
    s.mode = SmartMode::mixto;
    const Engine sonnet{Source::claude, QStringLiteral("claude-sonnet-4-5")};
    const Engine gpt{Source::codex, QString()};

    runTurn(s, sonnet, QStringLiteral("Hola"), env, project);
    ASSERT_EQ(s.claudeSessionIds.size(), 1);
    const SmartTurn first = s.turns.at(0);
    EXPECT_TRUE(first.finished);
    EXPECT_FALSE(first.failed) << first.output.toStdString();
    EXPECT_EQ(first.output, answer);
    EXPECT_EQ(first.usage, (TurnUsage{700, 40, 3000, 50}));
    ASSERT_TRUE(first.cost);
    EXPECT_GT(*first.cost, 0.0);

    // The next Claude turn resumes the conversation; its totals cover both
    // runs and the turn gets its own share.
    runTurn(s, sonnet, QStringLiteral("Otra vez"), env, project);
    EXPECT_EQ(s.claudeSessionIds.size(), 1);
    const SmartTurn& second = s.turns.at(1);
    EXPECT_FALSE(second.sharedContext);
    EXPECT_EQ(second.output, answer);
    EXPECT_EQ(second.usage, first.usage);
    ASSERT_TRUE(second.cost);
    EXPECT_NEAR(*second.cost, *first.cost, 1e-9);

    // Codex takes over with what Claude did, then resumes its own thread.
    runTurn(s, gpt, QStringLiteral("Sigue tú"), env, project);
    const SmartTurn& third = s.turns.at(2);
    EXPECT_TRUE(third.sharedContext);
    EXPECT_FALSE(third.failed) << third.output.toStdString();
    EXPECT_EQ(third.output, answer);
    EXPECT_EQ(third.tokens, 960);
    EXPECT_EQ(third.usage, (TurnUsage{500, 60, 400, 0}));
    EXPECT_FALSE(third.cost);
    ASSERT_TRUE(s.codexThreadId);
    const QString thread = *s.codexThreadId;
    EXPECT_TRUE(readFile(log).contains("[Fin del contexto]"));

    runTurn(s, gpt, QStringLiteral("Y ahora"), env, project);
    const SmartTurn& fourth = s.turns.at(3);
    EXPECT_FALSE(fourth.sharedContext);
    EXPECT_EQ(s.codexThreadId, thread);
    EXPECT_EQ(fourth.output, answer);
    EXPECT_EQ(fourth.tokens, 960);
    EXPECT_EQ(fourth.usage, third.usage);

    EXPECT_EQ(SmartTurns::stats(s).complex + SmartTurns::stats(s).simple, 4);
}
