// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/AgentSocketLifetime.h"

#include "agent/VaultAgentServer.h"
#include "settings/Settings.h"

void AgentSocketLifetime::atStart()
{
    VaultAgentServer::shared().sync(Settings::shared());
}

void AgentSocketLifetime::atQuit()
{
    VaultAgentServer& server = VaultAgentServer::shared();
    if (server.listening())
        server.stop();
}
