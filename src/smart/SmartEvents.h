// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>

#include "catalogue/SessionInfo.h"
#include "smart/SmartRecords.h"
#include "smart/SmartSession.h"

// Folding of the tools' JSON event streams into a smart session: one event
// of `claude -p --output-format stream-json --verbose` or of
// `codex exec --json` at a time, applied to the running turn (answer text,
// one line per tool action, the tool's conversation ids, cost, tokens and
// errors). A missing or mistyped field only contributes nothing; nothing
// here reports an error or writes a file.
namespace SmartEvents {

// Applies `event` to the turn at `index` of `session`; `source` is the
// source of the engine the turn runs on (claude takes the Claude rules,
// codex and chatgpt the Codex rules). Returns false, changing nothing, when
// `index` is not a turn of the session.
bool handle(SmartSession& session, const QJsonObject& event, Source source, qsizetype index);

// The cumulative token counts of a Claude "result" event: summed over its
// "modelUsage" when that is a non-empty object of objects, else taken from
// its "usage", else zero.
TurnUsage claudeUsage(const QJsonObject& event);

} // namespace SmartEvents
