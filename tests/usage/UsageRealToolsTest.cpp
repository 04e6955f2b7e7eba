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
#include "usage/UsageParser.h"
#include "usage/UsageStore.h"

// The usage store over logs that the real `claude` and `codex` write while
// the test runs, offline against the loopback stand-in of their model APIs.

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

} // namespace

TEST(UsageRealTools, StoreCountsWhatTheToolsLogged)
{
    const QString claude = toolsDir() + QStringLiteral("/claude");
    const QString codex = toolsDir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << toolsDir().toStdString();
    ModelStandIn api({QStringLiteral("MODEL_API_CLAUDE_USAGE=700,50,3000,40"),
                      QStringLiteral("MODEL_API_CODEX_USAGE=900,400,60"),
                      QStringLiteral("MODEL_API_CODEX_LIMITS=88:300:3600,20:10080:86400")});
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
    ASSERT_EQ(runProcess(claude, {QStringLiteral("-p"), QStringLiteral("--model"), QStringLiteral("claude-sonnet-4-5"),
                                  QStringLiteral("Hola")},
                         env, 120000, project)
                  .exitCode,
              0);
    ASSERT_EQ(runProcess(codex, {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Hola")}, env,
                         120000, project)
                  .exitCode,
              0);

    UsageStore store;
    store.refresh(true);
    ASSERT_TRUE(waitFor([&] { return !store.loading(); }, 60000));
    const UsageSnapshot& s = store.snapshot();
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(s.totals(Family::claude, 1, now), (UsageTotals{750, 3000, 40, 1}));
    EXPECT_EQ(s.totals(Family::openai, 1, now), (UsageTotals{500, 400, 60, 1}));
    ASSERT_EQ(s.codexLimits.size(), 2);
    EXPECT_EQ(s.codexLimits[0].windowMinutes, 300);
    EXPECT_EQ(s.codexLimits[0].usedPercent, 88);
    EXPECT_EQ(s.codexLimits[1].windowMinutes, 10080);
    const auto models = s.byModel(Family::openai, 30, now);
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0].model, QStringLiteral("gpt-5-codex"));
    const auto warning = store.newWarning();
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->startsWith(QStringLiteral("¡ChatGPT casi se acaba! Límite de 5 horas: 88 % usado. ")))
        << warning->toStdString();

    // The model a conversation last used, from each tool's own file.
    const QStringList transcripts = QDir(Paths::claudeDir() + QStringLiteral("/projects"))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(transcripts.size(), 1);
    const QString folder = Paths::claudeDir() + QStringLiteral("/projects/") + transcripts.first();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.jsonl")});
    ASSERT_EQ(files.size(), 1);
    const auto claudeModel = UsageParser::lastModel(folder + QLatin1Char('/') + files.first(), Source::claude);
    ASSERT_TRUE(claudeModel);
    EXPECT_TRUE(claudeModel->startsWith(QStringLiteral("claude-"))) << claudeModel->toStdString();
}
