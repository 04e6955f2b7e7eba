// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// How a window arranges its terminal tabs in one to four panes, and how
// extra windows are numbered. Works on layout values only: no terminal is
// started and no window opened.
namespace PaneChecks {
void layouts(const SelfTestRun& run);
// 20,000 random layout operations, each followed by the layout's rules.
void randomOperations(const SelfTestRun& run);
// The project tree of the versions folder lists its top-level file.
void fileTree(const SelfTestRun& run);
} // namespace PaneChecks
