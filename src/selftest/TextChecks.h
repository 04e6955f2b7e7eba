// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// Text that comes from outside: bounded regular expressions, the refusal to
// compare huge texts, and session names made into folder names.
namespace TextChecks {
// A catastrophic pattern is cut off in time; an ordinary search still works.
void regex(const SelfTestRun& run);
// A typed session name is cleaned and falls back to the automatic title.
void sessionName(const SelfTestRun& run);
// A text of more than the line limit gives one informational row.
void hugeComparison(const SelfTestRun& run);
// Message text keeps only links that open in a browser or a mail client.
void safeLinks(const SelfTestRun& run);
// A session name becomes a safe folder name.
void folderName(const SelfTestRun& run);
} // namespace TextChecks
