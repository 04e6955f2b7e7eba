// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// The exact results of the conversions behind the developer tools: JSON,
// Base64, HTML entities, URL encoding, number bases, digests and colours.
namespace DevToolChecks {
void conversions(const SelfTestRun& run);
} // namespace DevToolChecks
