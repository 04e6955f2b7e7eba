// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "base/Result.h"
#include "usage/UsageLimit.h"

// The Claude tool's rate-limit readings, taken from its status line. When a
// terminal starts `claude` and the user has no status line of their own, the
// command gets a settings override whose status-line command is this
// program in its hidden mode: it reads the status JSON from standard input
// and writes its `rate_limits` member to claude-limites.json in the support
// folder, printing nothing. The usage store reads that file back.
namespace ClaudeLimits {

// The command line to run instead of `command`: "claude" and "claude ..."
// get `--settings '<override>'` right after the word; anything else comes
// back unchanged. Writes nothing.
QString capture(const QString& command, const QString& captureFile);

// What a terminal in `folder` runs for `command`: the capture of
// capture() unless the user has a status line of their own there
// (hasStatusLine() under the Claude data folder), which is never overridden.
std::optional<QString> commandFor(const QString& folder, const std::optional<QString>& command);

// True when one of the user's Claude settings files (the data folder's
// settings.json, the project's .claude/settings.json and
// .claude/settings.local.json) has a top-level `statusLine` member.
bool hasStatusLine(const QString& claudeDir, const QString& folder);

// The current readings of a capture file: five-hour window first, then the
// seven-day one; expired windows and malformed files give nothing.
QList<UsageLimit> read(const QString& captureFile, const QDateTime& now);

// claude-limites.json in the support folder.
QString captureFile();

// The status-line command written into the override.
QString statusCommand(const QString& captureFile);

// The hidden mode's work: the `rate_limits` member of `statusJson`, written
// whole and atomically to `captureFile`. Nothing is written when the input
// is not a JSON object or lacks the member.
Result<void> store(const QByteArray& statusJson, const QString& captureFile);

// The word of the hidden mode, as element 1 of the command line, followed
// by the capture file.
inline constexpr const char* kModeWord = "--claude-limites";

// The executable the status command runs; by default this program's own.
// Tests point it at the built program.
void setProgram(const QString& path);
QString program();

} // namespace ClaudeLimits
