// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// Which file extensions count as images, compared after lower-casing.
namespace ImageChecks {
void extensions(const SelfTestRun& run);
} // namespace ImageChecks
