// SPDX-License-Identifier: GPL-3.0-or-later
// The agents' socket of the real program, started offscreen as a child of
// the test: made private when access is on, with both command shims, and
// gone after SIGTERM; a path the program did not make is left alone.
#include <csignal>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QProcess>

#include "Sandbox.h"

using namespace Qt::StringLiterals;

namespace {

struct Program
{
    Sandbox sandbox;
    QProcess process;

    QString socket() const { return sandbox.support() + u"/agentes.sock"_s; }

    void start(bool agentAccess)
    {
        writeFile(sandbox.config() + u"/Quorvantel AI/settings.json"_s,
                  agentAccess ? "{\"vaultAgentAccess\":true}" : "{\"vaultAgentAccess\":false}");
        QStringList env = sandbox.environment();
        env.removeIf([](const QString& e) {
            return e.startsWith(u"QT_QPA_PLATFORM="_s) || e.startsWith(u"DISPLAY="_s)
                   || e.startsWith(u"WAYLAND_DISPLAY="_s);
        });
        env << u"QT_QPA_PLATFORM=offscreen"_s;
        process.setEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QV_PROGRAM), {});
    }
    // The first rescan has written its cache: the program is well past
    // its start.
    bool settled()
    {
        return waitFor([&] { return QFile::exists(sandbox.support() + u"/cache-v2.json"_s); }, 60000);
    }
    bool quitBySignal()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        return process.waitForFinished(30000);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

mode_t modeOf(const QString& path, bool* socket = nullptr)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (socket)
        *socket = S_ISSOCK(st.st_mode);
    return st.st_mode & 07777;
}

} // namespace

TEST(AgentAccessProgram, MakesAPrivateSocketAndBothShimsAndSigtermRemovesTheSocket)
{
    Program p;
    p.start(true);
    ASSERT_TRUE(p.process.waitForStarted(30000));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(p.socket()); }, 60000)) << "no agentes.sock";
    // The file appears at bind and takes its mode a moment later (until
    // then it has the umask's, which lets no one else write to it).
    bool isSocket = false;
    EXPECT_TRUE(waitFor([&] { return modeOf(p.socket(), &isSocket) == 0600u; }, 30000))
        << std::oct << modeOf(p.socket());
    EXPECT_TRUE(isSocket);
    for (const QString& shim : {u"boveda"_s, u"vault"_s}) {
        const QString path = p.sandbox.support() + u"/bin/"_s + shim;
        ASSERT_TRUE(waitFor([&] { return QFile::exists(path); }, 30000)) << shim.toStdString();
        EXPECT_TRUE(waitFor([&] { return modeOf(path) == 0700u; }, 30000)) << shim.toStdString();
        EXPECT_TRUE(readFile(path).startsWith("#!/bin/sh\nexec ")) << shim.toStdString();
    }

    ASSERT_TRUE(p.quitBySignal());
    EXPECT_EQ(p.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(p.socket()));
}

TEST(AgentAccessProgram, WithAccessOffAPathItDidNotMakeIsLeftAlone)
{
    Program p;
    ASSERT_TRUE(writeFile(p.sandbox.support() + u"/agentes.sock"_s, "no es nuestro"));
    p.start(false);
    ASSERT_TRUE(p.process.waitForStarted(30000));
    ASSERT_TRUE(p.settled());
    EXPECT_EQ(readFile(p.socket()), QByteArray("no es nuestro"));

    ASSERT_TRUE(p.quitBySignal());
    EXPECT_EQ(p.process.exitCode(), 0);
    EXPECT_EQ(readFile(p.socket()), QByteArray("no es nuestro"));
    EXPECT_FALSE(QFile::exists(p.sandbox.support() + u"/bin/boveda"_s));
}
