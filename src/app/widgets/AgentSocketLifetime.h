// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vault agent's socket over the application's run: opened (or not) once
// the application has started, closed when it quits, beside the store's and
// the vault's own quit handling.
namespace AgentSocketLifetime {

// The agent socket listens while the setting vaultAgentAccess is on and is
// closed while it is off.
void atStart();

// An open agent socket is shut down in both directions, closed and its file
// removed; a closed one (and whatever is at its path) is left alone.
void atQuit();

} // namespace AgentSocketLifetime
