// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// Every command line built for a shell is injection-proof: quoted text comes
// back unchanged, unusual session identifiers give no command, models are
// single-quoted, and parallel copies and new sessions get exactly the
// expected command. Needs the run's marker path.
namespace ShellChecks {
// Quoting, dangerous session identifiers, the quoted model.
void quoting(const SelfTestRun& run);
// The commands of parallel copies.
void parallelCopies(const SelfTestRun& run);
// The commands that start new sessions.
void newSessionCommands(const SelfTestRun& run);
} // namespace ShellChecks
