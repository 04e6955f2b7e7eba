// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// What the diff engine reports: counts, character marks, line numbers, the
// ignore options, folding, empty texts and a git unified diff's numbers.
namespace DiffChecks {
void comparison(const SelfTestRun& run);
} // namespace DiffChecks
