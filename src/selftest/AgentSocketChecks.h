// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct SelfTestRun;

// The private agent socket: made for our own user only, and once it is shut
// down nobody answers a request and its file is gone. Works on the socket
// "a.sock" in `folder` (short, private), which the caller made and removes.
namespace AgentSocketChecks {
void socket(const SelfTestRun& run, const QString& folder);
} // namespace AgentSocketChecks
