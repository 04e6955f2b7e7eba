// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "usage/UsageLimit.h"
#include "usage/UsageRecord.h"

// Token usage and rate limits pulled out of the AI tools' own logs. Pure
// functions of a file's contents: nothing is written, nothing is reported;
// an unreadable file or a line that cannot be understood contributes
// nothing. Safe to call from any number of threads at once.
namespace UsageParser {

// One Claude Code transcript (a .jsonl under the tool's projects folder):
// one record per reply, the last line of a reply winning; no order.
QList<UsageRecord> claude(const QString& path);

struct CodexUsage
{
    QList<UsageRecord> records; // one per key, the first line winning
    QList<UsageLimit> limits;   // one per window length, the last line winning

    friend bool operator==(const CodexUsage&, const CodexUsage&) = default;
};

// One Codex rollout file (a .jsonl under the tool's sessions folder).
CodexUsage codex(const QString& path);

// The model of the last reply of a conversation file: the Claude rules for
// `Source::claude`, the Codex rules for the others (a ChatGPT conversation
// never matches). Reads the last 1,000,000 bytes first and goes further
// back only when they hold no answer.
std::optional<QString> lastModel(const QString& path, Source source);

} // namespace UsageParser
