// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct SelfTestRun;

// How the file preview classifies paths and reads text, how delimited text
// is split, and how a terminal recognises file paths and knows its shell's
// folder. Writes its fixtures into `folder`, which the caller made and
// removes.
namespace PreviewChecks {
void filesAndPaths(const SelfTestRun& run, const QString& folder);
} // namespace PreviewChecks
