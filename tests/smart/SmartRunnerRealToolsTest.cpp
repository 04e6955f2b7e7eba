// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/SmartRunner.h"

// The runner with the real `claude` and `codex`, found where the tool lookup
// looks and run in the tools' environment, offline against the loopback
// stand-in of their model APIs.

namespace {

bool idle(const SmartRunner& r, qsizetype turns)
{
    return r.session().turns.size() == turns && r.session().turns.constLast().finished && !r.running();
}

// Installs the tools where the lookup finds them and points them at the
// stand-in; skips when this machine cannot run them.
class SmartRunnerRealTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString tools = RealTools::dir();
        if (!QFile::exists(tools + QStringLiteral("/claude")) || !QFile::exists(tools + QStringLiteral("/codex")))
            GTEST_SKIP() << "the AI command-line tools are not installed in " << tools.toStdString();
        ASSERT_GT(m_api.port(), 0);
        if (!m_api.reachable())
            GTEST_SKIP() << "the loopback interface does not answer";
        const QString bin = Paths::home() + QStringLiteral("/.local/bin");
        QDir().mkpath(bin);
        for (const QString& tool : {QStringLiteral("claude"), QStringLiteral("codex")})
            ASSERT_TRUE(QFile::link(QFileInfo(tools + u'/' + tool).absoluteFilePath(), bin + u'/' + tool));
        RealTools::writeCodexConfig(Paths::home() + QStringLiteral("/.codex"), m_api.port());
        // The runner hands the tools this process's environment.
        RealTools::exportEnvironment(RealTools::environment(m_api.port()));
        m_project = Paths::home() + QStringLiteral("/proyecto");
        QDir().mkpath(m_project);
        writeFile(m_project + QStringLiteral("/leeme.txt"), "hola\n");
    }

    ModelStandIn m_api;
    QString m_project;
};

} // namespace

TEST_F(SmartRunnerRealTools, MixedSessionRunsResumesAndVersions)
{
    SmartSession s;
    s.cwd = m_project;
    s.mode = SmartMode::mixto;
    s.complex = Engine{Source::claude, QStringLiteral("claude-sonnet-4-5")};
    s.simple = Engine{Source::codex, QString()};
    SmartRunner r(s);
    QList<bool> versions;
    QObject::connect(&r, &SmartRunner::versionFinished, [&](bool made) { versions << made; });
    const QString answer = QStringLiteral("Respuesta de prueba del modelo.");

    r.send(QStringLiteral("Hola"), Route::complex);
    ASSERT_TRUE(waitFor([&] { return idle(r, 1); }, 120000));
    const SmartTurn first = r.session().turns.at(0);
    EXPECT_FALSE(first.failed) << first.output.toStdString();
    EXPECT_EQ(first.output, answer);
    EXPECT_TRUE(first.cost);
    ASSERT_EQ(r.session().claudeSessionIds.size(), 1);

    // Codex takes over with what Claude did, then resumes its own thread.
    r.send(QStringLiteral("Sigue tú"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return idle(r, 2); }, 120000));
    EXPECT_TRUE(r.session().turns.at(1).sharedContext);
    EXPECT_EQ(r.session().turns.at(1).prompt, QStringLiteral("Sigue tú"));
    EXPECT_EQ(r.session().turns.at(1).output, answer) << r.session().turns.at(1).output.toStdString();
    ASSERT_TRUE(r.session().codexThreadId);
    const QString thread = *r.session().codexThreadId;

    r.send(QStringLiteral("Y ahora"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return idle(r, 3); }, 120000));
    EXPECT_FALSE(r.session().turns.at(2).sharedContext);
    EXPECT_EQ(r.session().turns.at(2).output, answer);
    EXPECT_EQ(r.session().codexThreadId, thread);

    // Back on Claude: the conversation it started, told what Codex did.
    r.send(QStringLiteral("Revisa todo"), Route::complex);
    ASSERT_TRUE(waitFor([&] { return idle(r, 4); }, 120000));
    EXPECT_TRUE(r.session().turns.at(3).sharedContext);
    EXPECT_EQ(r.session().turns.at(3).output, answer);
    EXPECT_EQ(r.session().claudeSessionIds.size(), 1);

    const std::optional<SmartSession> saved =
        decodeSmartSession(readFile(SmartRunner::folder() + u'/' + s.id + QLatin1String(".json")));
    EXPECT_EQ(saved, r.session());
    ASSERT_TRUE(waitFor([&] { return versions.size() == 4; }, 60000));
    EXPECT_TRUE(QFile::exists(m_project + QStringLiteral("/.git")));
}

TEST_F(SmartRunnerRealTools, StopEndsTheToolAndWhatItRuns)
{
    // Claude runs commands without asking only in an autonomous session; as
    // the administrator it wants to be told it runs in a sandbox.
    qputenv("IS_SANDBOX", "1");
    SmartSession s;
    s.cwd = m_project;
    s.autoVersion = false;
    s.autonomous = true;
    s.complex = Engine{Source::claude, QString()};
    s.simple = s.complex;
    SmartRunner r(s);
    const QString pidFile = m_project + QStringLiteral("/orden.pid");
    r.send(QStringLiteral("[[tool:echo $$ > orden.pid; sleep 60; touch despues.txt]]"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return !readFile(pidFile).trimmed().isEmpty(); }, 60000));
    EXPECT_TRUE(r.running());
    EXPECT_EQ(r.session().turns.at(0).tools.size(), 1);
    const qint64 command = readFile(pidFile).trimmed().toLongLong();
    ASSERT_GT(command, 0);
    r.stop();
    // Well before the command would have ended.
    ASSERT_TRUE(waitFor([&] { return idle(r, 1); }, 30000));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(command)); }, 10000));
    EXPECT_FALSE(QFile::exists(m_project + QStringLiteral("/despues.txt")));
}
