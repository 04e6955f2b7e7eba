// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/AppDelegate.h"

#include "agent/VaultAgentServer.h"
#include "settings/Settings.h"

void AppDelegate::launched()
{
    VaultAgentServer::shared().sync(Settings::shared());
}

void AppDelegate::terminating()
{
    VaultAgentServer& server = VaultAgentServer::shared();
    if (server.listening())
        server.stop();
}
