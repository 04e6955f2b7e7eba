// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "launch/LaunchRecord.h"

// How a pending launch whose terminal is gone opens its tool again: a Claude
// conversation that was saved is resumed; one that was not (or a launch
// that never had a conversation id) starts afresh under a new id, and a
// Codex launch in a folder without a listed Codex session starts afresh
// too, both handed the request that rebuilds the project's context.
namespace PendingReopen {

// Where Claude Code keeps the transcript of a conversation started in
// `cwd`: <claude folder>/projects/<cwd with every UTF-16 unit other than an
// ASCII letter or digit written as "-">/<conversation id>.jsonl.
QString claudeTranscript(const QString& cwd, const QString& conversationId);

struct Plan
{
    QString command;                     // the line the login shell runs first
    std::optional<LaunchRecord> renewed; // the record with its new conversation id and start, if it changes

    friend bool operator==(const Plan&, const Plan&) = default;
};

// Claude: "claude --resume <id>" while the recorded id names a saved
// transcript; otherwise "claude --session-id <new lower-case id>
// '<request>'" and the renewed record. Any other tool: "codex" when a Codex
// session is listed for the folder (`codexSessionListed`), else "codex
// '<request>'"; its record never changes. A recorded id that is no valid
// identifier counts as no id: it never reaches the command line or a path.
Plan plan(const LaunchRecord& record, bool codexSessionListed);

} // namespace PendingReopen
