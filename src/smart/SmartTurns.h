// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "catalogue/SessionInfo.h"
#include "smart/SmartRecords.h"
#include "smart/SmartSession.h"

// What happens around a turn of a smart session rather than during it:
// closing it when its tool process ends, the message of the project version
// taken after it, the context block that tells one tool what the other did
// since it last ran (mode mixto), the repeat of a simple request on the
// strong model and the counters of the session header. Pure operations on
// the session value; the runner applies them, saves and starts the version.
namespace SmartTurns {

// The route of the latest finished turn, none when no turn has finished.
std::optional<Route> previousRoute(const SmartSession& session);

// Closes the turn at `index` after its tool process ended with `status`
// (exit code, or the signal number) and wrote `errText` to its error
// stream: it becomes finished, and when the status is not 0 and no answer
// came, failed with the last 1500 characters of the error text (or a
// generic message when the tool wrote none). Returns false, changing
// nothing, when `index` is not a turn of the session.
bool close(SmartSession& session, qsizetype index, int status, const QString& errText);

// Whether a project version follows each turn (the default when unset).
bool versionsAfterTurns(const SmartSession& session);

// "Iteración <number of turns>: <first 60 characters of the prompt, line
// feeds as spaces> (<model name>)".
QString versionMessage(const SmartSession& session, const SmartTurn& turn);

// "Claude Code", "Codex" or "ChatGPT".
QString toolName(Source source);

// The display name of the engine's model; for the tool's own model the name
// of its current model, or "modelo actual" when none is known.
QString modelName(const Engine& engine);

// The block put in front of a request about to run on `source`: the turns
// of other sources finished since `source` last ran (at most the last 8),
// in mode mixto only; none when there is nothing to hand over.
std::optional<QString> sharedContext(const SmartSession& session, Source source);

// The text that repeats the latest finished turn on the strong route, when
// that turn ran on the simple route; none otherwise.
std::optional<QString> retryText(const SmartSession& session);

struct Stats
{
    int simple = 0;
    int complex = 0;
    double cost = 0; // US dollars, over the turns that carry a cost

    friend bool operator==(const Stats&, const Stats&) = default;
};

// Counts and cost over the finished turns.
Stats stats(const SmartSession& session);

} // namespace SmartTurns
