// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct SelfTestRun;

// How token usage is read from the tools' logs, how the Claude rate-limit
// capture works end to end, and a short report of the real usage found on
// this machine.
namespace UsageChecks {
// One Claude reply over several lines, Codex's new and re-read input with
// its limit, the model of both logs. Makes the run's usage folder.
void parsing(SelfTestRun& run);
// The settings option after the word claude, the status-line command that
// stores the limits, expired windows, the user's own status line.
void rateLimitCapture(const SelfTestRun& run);
// The informational lines of the real usage in the tools' own folders, then
// removal of the usage folder.
void realUsageReport(SelfTestRun& run);
// How a list of decimal numbers is written in the lines: "91.0", "42.5".
QString decimal(double value);
} // namespace UsageChecks
