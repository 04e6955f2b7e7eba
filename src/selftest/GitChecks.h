// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// A repository prepared by somebody else makes the program run nothing, and
// project versions work end to end.
namespace GitChecks {
// fsmonitor programs and hooks, custom filters, the repository's own index.
// Makes the run's evil, evil2 and own folders.
void safety(SelfTestRun& run);
// A new folder becomes a repository with one version; changes, a saved
// version, the history, a version's diff, nothing saved without changes.
// Makes the run's versions folder.
void versions(SelfTestRun& run);
} // namespace GitChecks
