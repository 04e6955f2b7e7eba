// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// How smart mode picks between the cheap and the strong model: the request
// classifier on fixed sample requests, and the figures of the saving mode.
// Works on values only: no tool is started and no session is saved.
namespace SmartChecks {
// The classifier on 23 sample requests, a vague request and a link.
void routing(const SelfTestRun& run);
// The saving mode: the model options each route puts on the tool's command
// line, what each turn shows of the tools' running totals, and the token
// counts summed over every model of a result.
void savings(const SelfTestRun& run);
} // namespace SmartChecks
