// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// Files dropped on a terminal: the text typed for them reaches the shell as
// the exact paths, word for word, and a path that could break the line is
// never typed. Uses the usage working folder, which exists at this point.
namespace DropChecks {
void droppedFiles(const SelfTestRun& run);
} // namespace DropChecks
