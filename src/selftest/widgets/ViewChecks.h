// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "selftest/SelfTest.h"

// The self-test's checks that need widgets: a terminal view takes files
// dropped from the file manager, and a row menu's items each run their own
// action. Handed to SelfTest::run, which places them in the run.
namespace ViewChecks {
SelfTest::Views views();

void terminalDrop(const SelfTestRun& run);
void rowMenu(const SelfTestRun& run);
} // namespace ViewChecks
