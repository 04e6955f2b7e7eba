// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// The one wording of a time relative to now in the program's lists.
namespace RelativeTime {

// The time of a date relative to `now` in words: "ahora", "hace 5 minutos",
// "ayer", "dentro de 2 horas", "la semana pasada", "hace 3 meses"…
QString of(const QDateTime& date, const QDateTime& now);

} // namespace RelativeTime
