// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"
#include "agent/VaultAgentServer.h"
#include "vault/VaultItem.h"

// What the tests of the agent server share: a fake user in the approval
// window, a fake vault behind the unlock, and requests sent from another
// thread while the test's main thread runs the event loop.
namespace AgentServerSupport {

// The user in front of the approval window.
struct FakeUser
{
    enum class Mode { allow, refuse, hold };
    Mode mode = Mode::allow;
    int asked = 0;
    int ended = 0;
    bool withdrawn = false;
    std::optional<QString> lastExecutable;
    std::function<void(bool)> held; // the open question in hold mode

    AgentApprover approver();
};

// A vault that opens with `items` (or fails as set) and counts its unlocks.
struct FakeVault
{
    QList<VaultItem> items;
    std::optional<VaultAgentServer::UnlockResult> failure;
    int unlocks = 0;
    QString lastReason;
    // Runs on the unlock's thread before it returns (a slow fingerprint).
    std::function<void()> during;

    VaultAgentServer::Unlock unlock();
};

VaultItem element(VaultItem::Kind kind, const QString& title, bool forAgents, const QString& secret = QString(),
                  const QString& label = QStringLiteral("Contraseña"));

AgentRequest listRequest();
AgentRequest runRequest(const QString& item, const QStringList& argv);

// Sends `request` from another thread and runs the event loop until the
// reply (or nothing) arrives.
std::optional<AgentReply> exchange(const QString& path, const AgentRequest& request, int ms = 30000);

} // namespace AgentServerSupport
