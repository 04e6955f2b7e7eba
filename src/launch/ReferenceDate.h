// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>

// The date form of the system's own JSON files: a number of seconds, with
// their fraction, since 2001-01-01 00:00:00 UTC (the scan cache's form,
// writeDate/readDate of the session records).
namespace ReferenceDate {

double toSeconds(const QDateTime& date);
// A number that is a date; none for another type, or for a number no date
// of the system's is (beyond 10^13 seconds either way).
std::optional<QDateTime> read(const QJsonValue& value);
// The same for a plain number; an invalid date where read() gives none.
QDateTime fromSeconds(double seconds);

// The shortest plain decimal text that reads back to exactly `value`
// ("0.5", "787000000", "-12.25"); never an exponent. Non-finite values
// give "0".
QByteArray shortestDecimal(double value);

} // namespace ReferenceDate
