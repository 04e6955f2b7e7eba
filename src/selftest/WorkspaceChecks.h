// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// The code workspace's rules on names and folders.
namespace WorkspaceChecks {
// The language of a file from its extension; the indentation step of a text.
void languages(const SelfTestRun& run);
// Copy names, typed names, relative paths, pasting into itself, when a new
// session gets versions, the sessions folder, subfolders of a repository
// and the history of one file, in a "proyecto" folder of the versions one.
void project(const SelfTestRun& run);
} // namespace WorkspaceChecks
