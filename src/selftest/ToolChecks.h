// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// How the sign-in state of the AI tools is read, what the program advises
// about them, and what this machine has installed.
namespace ToolChecks {
// Status-command parsing and advice, on fixed inputs.
void signInAndAdvice(const SelfTestRun& run);
// The tools, their current models and the model catalogues of this machine;
// fails where a tool is absent.
void machine(const SelfTestRun& run);
} // namespace ToolChecks
