// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the application does once it has started and once when it quits,
// beside the store's and the vault's own quit handling.
namespace AppDelegate {

// The agent socket listens while the setting vaultAgentAccess is on and is
// closed while it is off.
void launched();

// An open agent socket is shut down in both directions, closed and its file
// removed; a closed one (and whatever is at its path) is left alone.
void terminating();

} // namespace AppDelegate
