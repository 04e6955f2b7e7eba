// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// How a window arranges its terminal tabs in one to four panes, and how
// extra windows are numbered. Works on layout values only: no terminal is
// started and no window opened.
namespace PaneChecks {
void layouts(const SelfTestRun& run);
} // namespace PaneChecks
