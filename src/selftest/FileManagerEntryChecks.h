// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// Which file-manager addresses open the new-session sheet: an existing
// folder (also with spaces and accents) is accepted; a file, a missing or
// relative path, the root and any other scheme or action are refused. The
// checks work in a "quorvantel-gestor-" folder that they remove.
namespace FileManagerEntryChecks {
void links(const SelfTestRun& run);
} // namespace FileManagerEntryChecks
