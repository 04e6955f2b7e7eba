// SPDX-License-Identifier: GPL-3.0-or-later
//
// The agent server with the real quick unlock: the desktop keyring on a
// private bus and the fake fingerprint service, whose finger never matches.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>

#include "AgentServerSupport.h"
#include "FakeReader.h"
#include "KeyringBus.h"
#include "Sandbox.h"
#include "agent/widgets/AgentApproval.h"
#include "agent/widgets/AgentApprovalView.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultQuickUnlock.h"
#include "vault/VaultStorage.h"

using namespace AgentServerSupport;
using namespace Qt::StringLiterals;

TEST(AgentFingerprint, TheAutomaticYesOfANonRiskyRunStillNeedsTheFinger)
{
    const KeyringBus& bus = KeyringBus::shared();
    if (!bus.ready())
        GTEST_SKIP() << bus.why().toStdString();
    VaultStorage storage(Sandbox::current().support() + u"/vault-huella"_s, 1000, 1000);
    VaultItem login = element(VaultItem::Kind::login, u"demo"_s, true, u"s3cr3t"_s);
    auto created = storage.create(u"contraseña maestra larga"_s, {login});
    ASSERT_TRUE(created.ok());

    VaultQuickUnlock::Options options;
    options.collection = QString::fromLatin1(VaultKeyring::sessionCollection);
    options.fingerprintBus = bus.address();
    options.verifyTimeoutMs = 20000;
    int prompts = 0;
    options.prompt = [&prompts](const QString&, std::function<void()>) -> std::function<void()> {
        ++prompts;
        return [] {};
    };
    {
        // Quick unlock set up with a finger that matches.
        FakeReader enrol(bus.address(), {u"--fingers"_s, u"right-index-finger"_s});
        ASSERT_TRUE(enrol.ready());
        ASSERT_TRUE(VaultQuickUnlock(options).enable(storage, created.value()).ok());
    }
    ASSERT_TRUE(storage.biometricsEnabled());

    // From now on the reader answers "no match".
    FakeReader reader(bus.address(), {u"--fingers"_s, u"right-index-finger"_s, u"--outcome"_s, u"no-match"_s});
    ASSERT_TRUE(reader.ready());
    VaultAgentServer server(
        Sandbox::current().support() + u"/agentes-huella.sock"_s, AgentApproval::approver(),
        VaultAgentServer::vaultUnlock(storage, [options](const VaultStorage& s, const QString& why) {
            return VaultQuickUnlock(options).unlock(s, why);
        }));
    AgentApproval::setExpiryMs(90000);
    server.start();
    ASSERT_TRUE(server.listening());

    // `true` is no risky program: the window says yes by itself, and the
    // fingerprint check that follows refuses.
    bool sawWindow = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (AgentApproval::window())
            sawWindow = true;
    });
    poll.start(5);
    const auto reply = exchange(server.path(), runRequest(u"demo"_s, {u"true"_s}), 60000);
    poll.stop();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, u"No se confirmó con la huella."_s);
    EXPECT_NE(reply->status, 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(reader.calls().contains(u"VerifyStart any"_s)) << reader.calls().join(u' ').toStdString();
    EXPECT_EQ(AgentApproval::window(), nullptr);

    server.stop();
    storage.disableBiometrics();
    QDir(storage.directory).removeRecursively();
}
