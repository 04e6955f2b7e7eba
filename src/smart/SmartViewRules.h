// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "smart/SmartRecords.h"
#include "smart/SmartSession.h"
#include "smart/SmartTurns.h"

// What the smart session and turn views show, worked out from the session
// value: the composer's preview of where a request would go, the header's
// counters, the texts of a turn and which turn offers the repeat. The views
// only place these.
namespace SmartViewRules {

// "leaf.fill" (ahorro) or "arrow.triangle.swap" (mixto).
QString modeSymbol(SmartMode mode);
// "green" (ahorro, simple) or "purple" (mixto, complex): palette names.
QString modeColour(SmartMode mode);
QString routeColour(Route route);

// The empty conversation.
QString emptyTitle();
QString emptyText(SmartMode mode);

// "<n> simples · <n> complejas".
QString counts(const SmartTurns::Stats& stats);
// "· US$ 0.123", only when the summed cost is above 0.
std::optional<QString> headerCost(const SmartTurns::Stats& stats);

// Where the draft would go, exactly as the runner will decide: the forced
// route with "elegido por ti", else the classifier with the route of the
// latest finished turn. `context` is set only in mode mixto when the
// engine's tool would get the other tool's context. None for an empty
// draft (white space counts as text here).
struct Preview
{
    Route route = Route::simple;
    QString reason;
    Engine engine;
    bool context = false;

    friend bool operator==(const Preview&, const Preview&) = default;
};
std::optional<Preview> preview(const SmartSession& session, const QString& draft, std::optional<Route> force);
// "(" reason ") →".
QString previewReason(const QString& reason);
// A draft that is more than white space and line ends.
bool canSend(const QString& draft);

// "US$ 0.0123" whenever a cost exists, 0 included.
std::optional<QString> turnCost(const SmartTurn& turn);
// "<n> tokens".
std::optional<QString> turnTokens(const SmartTurn& turn);
// "<n> acciones".
QString actionsLabel(const SmartTurn& turn);
// The answer (not the working line) shows once text arrived or the turn
// ended.
bool showsAnswer(const SmartTurn& turn);
// The repeat goes to the last turn only, while nothing runs.
bool retryHandedTo(const SmartSession& session, qsizetype index, bool running);
// With the repeat handed to it, a turn shows it when it is a finished
// simple turn.
bool showsRetry(const SmartTurn& turn, bool handed);

// Where a long answer is cut into pieces drawn apart, so that a streamed
// answer redraws only its last piece: after a blank line outside fenced
// code, once a piece holds at least `minPiece` characters. Only whole lines
// count, so the cuts of a text stay where they are while it grows. The
// offsets where pieces end, the last one excluded (it runs to the end).
QList<qsizetype> answerCuts(const QString& text, qsizetype minPiece = 4096);

} // namespace SmartViewRules
