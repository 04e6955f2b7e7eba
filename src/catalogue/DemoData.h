// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Three example conversations (one of Claude Code, one of Codex, one
// imported ChatGPT conversation) written as ordinary files into the archive,
// in the formats the readers read, so the next rescan lists them like any
// other archived session. Their identifiers begin with "demo", which is how
// the rest of the system recognises them.
//
// Silent: every step ignores its own failure and the next one runs; callers
// rescan afterwards. Small synchronous writes.
namespace DemoData {

inline constexpr const char* claudeId = "demo-claude-0001";
inline constexpr const char* codexId = "demo0000-0000-0000-0000-000000000001";
inline constexpr const char* chatgptId = "demo-chatgpt-0001";

// Writes the three example files (replacing earlier copies) and the Codex
// thread index, the latter only when the archive has none yet.
void install();
// Deletes the example files and the example's line of the Codex index. The
// example project folder goes only when nothing else is left in it, so a
// real project of the same name keeps its transcripts.
void remove();
// Whether the Claude Code example file exists.
bool isInstalled();

// The example files, for the callers that show or test them.
QString claudeFile();
QString codexFile();
QString codexIndexFile();
QString chatgptFile();

} // namespace DemoData
