// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <utility>

#include <QString>
#include <QStringList>

#include "smart/SmartRecords.h"

// Decides on the spot whether a request is a small, single-step task for the
// cheap engine or work for the strong one, from fixed word lists. A request
// is simple only when a sign of a small task is found and nothing speaks
// against it; in doubt it goes to the strong model.
//
// Pure and without input or output: the composer asks it on every change of
// the draft, and it may run on any thread.
namespace Router {

// The route and the reason shown to the user. `previous` is the route of the
// session's latest finished turn (none when no turn has finished); short
// follow-ups such as "Sigue" keep it.
std::pair<Route, QString> classify(const QString& request, std::optional<Route> previous);

// Command verbs, tested as plain prefixes of each of the first four words.
extern const QStringList commandStems;

} // namespace Router
