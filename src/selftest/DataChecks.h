// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct SelfTestRun;

// The data folder is private, the example sessions install, read and go
// completely, and importing a ChatGPT export survives hostile input.
namespace DataChecks {
// Folder permissions and the example sessions (in the run's support folder).
void dataFolderAndExamples(const SelfTestRun& run);
// A looping message chain, a manipulated ZIP, a ZIP bomb and a normal
// export. Makes the run's import folder.
void chatGPTImport(SelfTestRun& run);
} // namespace DataChecks
