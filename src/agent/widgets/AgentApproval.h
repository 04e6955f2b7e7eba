// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "agent/AgentRequest.h"
#include "agent/VaultAgentServer.h"

class QWidget;

// The one approval window "Petición de un agente" and the answer it gives
// the agent server. Main thread only. While asking, "Rechazar", Escape, the
// close button and the expiry answer no; after a yes the window stays up
// until the server's reply ends it, and dismissing it then only marks the
// request withdrawn. Each question is answered exactly once.
namespace AgentApproval {

// Sets withdrawn to false, shows the window for `request` and calls `done`
// once with the answer.
void ask(const AgentRequest& request, const std::optional<QString>& executable, std::function<void(bool)> done);
void answer(bool allowed);
// The server's reply is out: closes the window and clears withdrawn.
void end();
bool withdrawn();

// The window while it is shown, else nullptr.
QWidget* window();

// How long a question stays open without an answer.
int expiryMs();
void setExpiryMs(int ms);

// The server's approver over this window.
AgentApprover approver();

} // namespace AgentApproval

// What the windowed program installs into the agent server at launch.
namespace AgentAccess {

// The approval window as approver, the vault's fingerprint unlock and the
// command shim writer. Call on the main thread before the launch's sync.
void install(VaultAgentServer& server);

} // namespace AgentAccess
