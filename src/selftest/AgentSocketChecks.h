// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct SelfTestRun;

// The whole road of an agent request through a private agent server of the
// kind the application runs, on the socket "a.sock" in `folder` (short,
// private), which the caller made and removes: socket permissions, the
// secret delivered and masked, the list, a refusal that opens nothing, an
// invalid request never put to the user, and a stopped server that nobody
// answers. The user's approval and the vault unlock are test doubles that
// show nothing; the requests are sent as the vault command sends them.
//
// Needs an application object: the server decides on the main thread, so
// while a request waits for its reply the main event loop keeps turning.
namespace AgentSocketChecks {
void socket(const SelfTestRun& run, const QString& folder);
} // namespace AgentSocketChecks
