// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgentServerSupport.h"

#include <chrono>
#include <future>

#include "agent/VaultCLI.h"
#include "Sandbox.h"

AgentApprover AgentServerSupport::FakeUser::approver()
{
    AgentApprover a;
    a.ask = [this](const AgentRequest&, const std::optional<QString>& executable, std::function<void(bool)> answer) {
        ++asked;
        lastExecutable = executable;
        withdrawn = false;
        if (mode == Mode::hold)
            held = std::move(answer);
        else
            answer(mode == Mode::allow);
    };
    a.withdrawn = [this] { return withdrawn; };
    a.end = [this] { ++ended; };
    return a;
}

VaultAgentServer::Unlock AgentServerSupport::FakeVault::unlock()
{
    return [this](const QString& reason) -> VaultAgentServer::UnlockResult {
        ++unlocks;
        lastReason = reason;
        if (during)
            during();
        if (failure)
            return *failure;
        return items;
    };
}

VaultItem AgentServerSupport::element(VaultItem::Kind kind, const QString& title, bool forAgents, const QString& secret,
                                      const QString& label)
{
    VaultItem item;
    item.kind = kind;
    item.title = title;
    item.agentAccess = forAgents;
    if (!secret.isEmpty())
        item.fields.append(VaultField{QUuid::createUuid(), label, secret, true});
    return item;
}

AgentRequest AgentServerSupport::listRequest()
{
    AgentRequest r;
    r.command = QStringLiteral("list");
    r.cwd = Sandbox::current().root();
    return r;
}

AgentRequest AgentServerSupport::runRequest(const QString& item, const QStringList& argv)
{
    AgentRequest r;
    r.command = QStringLiteral("run");
    r.item = item;
    r.envName = QStringLiteral("DEMO_TOKEN");
    r.argv = argv;
    r.cwd = Sandbox::current().root();
    return r;
}

std::optional<AgentReply> AgentServerSupport::exchange(const QString& path, const AgentRequest& request, int ms)
{
    std::future<std::optional<AgentReply>> reply =
        std::async(std::launch::async, [path, request] { return VaultCLI::send(request, path); });
    waitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, ms);
    return reply.get();
}
