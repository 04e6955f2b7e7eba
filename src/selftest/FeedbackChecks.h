// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// The local limits of the feedback form: how often a message may be sent
// and which reply addresses are taken. Works on values only: nothing is
// sent and nothing is stored.
namespace FeedbackChecks {
void limits(const SelfTestRun& run);
} // namespace FeedbackChecks
