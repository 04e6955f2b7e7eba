// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "selftest/SelfTestRun.h"

// The built-in self-test of the "--selftest" mode: a fixed sequence of named
// checks over the other subsystems, run on fixtures in throw-away folders of
// the temporary directory, one line per check. The run keeps no count and
// decides no exit status; its result is the sequence of marks. The caller
// points the support folder at a throw-away folder first; the run never
// removes that one, and removes every working folder of its own.
//
// Runs on the calling thread from start to end (processes it starts are
// waited for) and returns after the last check.
namespace SelfTest {
// The checks that need widgets, run in their places by a build that has
// them (src/selftest/widgets); a build without widgets leaves them out.
struct Views
{
    // After the dropped-file checks: a terminal view takes a file drop.
    std::function<void(const SelfTestRun&)> terminalDrop;
    // After the random pane operations: a menu's items run their own actions.
    std::function<void(const SelfTestRun&)> rowMenu;
};

// Writes every line to standard output as it is made.
void run(const Views& views = {});
// Hands every line, line feed included, to `sink`.
void run(const SelfTestRun::Sink& sink, const Views& views = {});

// The file-preview and terminal-path checks, then the vault checks, in a
// "quorvantel-boveda-" folder of their own that they remove at the end.
void previewAndVault(const SelfTestRun& run);
// The agent-access checks with the private socket checks in their middle,
// in a short private folder "/tmp/sb-" + 8 characters that they remove at
// the end (a socket path may hold at most 103 bytes).
void agentAccess(const SelfTestRun& run);
} // namespace SelfTest
