// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/SmartEventLines.h"
#include "smart/SmartEvents.h"
#include "smart/SmartTurns.h"

// The real `claude` and `codex` in their JSON-stream modes, offline against
// the loopback stand-in of their model APIs: what they print today is what
// the folding must understand, turn after turn of one resumed conversation.

namespace {

QString toolsDir()
{
    const QString fromEnv = qEnvironmentVariable("QV_TOOLS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(QV_SOURCE_DIR "/tests/tools/node_modules/.bin") : fromEnv;
}

class ModelStandIn
{
public:
    explicit ModelStandIn(const QStringList& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(e);
        m_process.setProgram(QStringLiteral("node"));
        m_process.setArguments({QStringLiteral(QV_SOURCE_DIR "/tests/tools/model-api/server.js")});
        m_process.start();
        QByteArray out;
        while (m_process.waitForReadyRead(10000)) {
            out += m_process.readAllStandardOutput();
            if (out.contains('\n'))
                break;
        }
        if (out.startsWith("listening "))
            m_port = out.mid(10).trimmed().toInt();
    }
    ~ModelStandIn()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }

    bool reachable() const
    {
        if (m_port <= 0)
            return false;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(m_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// The argument vector of one run of a session that is not autonomous.
QStringList arguments(const SmartSession& s, const Engine& engine, const QString& prompt)
{
    if (engine.source == Source::claude) {
        QStringList a = {QStringLiteral("-p"), prompt, QStringLiteral("--output-format"), QStringLiteral("stream-json"),
                         QStringLiteral("--verbose"), QStringLiteral("--permission-mode"), QStringLiteral("acceptEdits")};
        if (!engine.model.isEmpty())
            a << QStringLiteral("--model") << engine.model;
        if (!s.claudeSessionIds.isEmpty())
            a << QStringLiteral("--resume") << s.claudeSessionIds.constLast();
        return a;
    }
    QStringList a;
    if (s.codexThreadId)
        a = {QStringLiteral("exec"), QStringLiteral("resume"), QStringLiteral("--json"), QStringLiteral("--skip-git-repo-check"),
             QStringLiteral("-c"), QStringLiteral("sandbox_mode=\"workspace-write\"")};
    else
        a = {QStringLiteral("exec"), QStringLiteral("--json"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("-s"),
             QStringLiteral("workspace-write")};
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
    const QString program = toolsDir() + (engine.source == Source::claude ? QStringLiteral("/claude") : QStringLiteral("/codex"));
    const ProcessRun run = runProcess(program, arguments(s, engine, context.value_or(QString()) + request), env, 120000, cwd);
    SmartEventLines lines;
    for (const QJsonObject& e : lines.feed(run.out))
        SmartEvents::handle(s, e, engine.source, index);
    SmartTurns::close(s, index, run.exitCode, QString::fromUtf8(run.err));
}

} // namespace

TEST(SmartRealTools, MixedConversationFoldsWhatTheToolsPrint)
{
    const QString claude = toolsDir() + QStringLiteral("/claude");
    const QString codex = toolsDir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << toolsDir().toStdString();
    const QString log = Paths::home() + QStringLiteral("/peticiones.jsonl");
    ModelStandIn api({QStringLiteral("MODEL_API_CLAUDE_USAGE=700,50,3000,40"), QStringLiteral("MODEL_API_CODEX_USAGE=900,400,60"),
                      QStringLiteral("MODEL_API_LOG=") + log});
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    const QString project = Paths::home() + QStringLiteral("/proyecto");
    QDir().mkpath(project);
    writeFile(Paths::home() + QStringLiteral("/.codex/config.toml"),
              QStringLiteral("model = \"gpt-5-codex\"\nmodel_provider = \"standin\"\n[model_providers.standin]\n"
                             "name = \"standin\"\nbase_url = \"http://127.0.0.1:%1/v1\"\nwire_api = \"responses\"\n"
                             "env_key = \"OPENAI_API_KEY\"\n")
                  .arg(api.port())
                  .toUtf8());
    const QStringList env = {QStringLiteral("ANTHROPIC_BASE_URL=http://127.0.0.1:%1").arg(api.port()),
                             QStringLiteral("ANTHROPIC_API_KEY=sk-test"), QStringLiteral("OPENAI_API_KEY=sk-test"),
                             QStringLiteral("DISABLE_AUTOUPDATER=1")};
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
