// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// How message text is cut into prose and fenced code blocks, a fence that
// is never closed included.
namespace MessageChecks {
void blocks(const SelfTestRun& run);
} // namespace MessageChecks
