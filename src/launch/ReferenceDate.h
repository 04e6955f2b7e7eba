// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>

// The date form of the system's own JSON files: a number of seconds, with
// their fraction, since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

double toSeconds(const QDateTime& date);
QDateTime fromSeconds(double seconds);

// The shortest plain decimal text that reads back to exactly `value`
// ("0.5", "787000000", "-12.25"); never an exponent. Non-finite values
// give "0".
QByteArray shortestDecimal(double value);

} // namespace ReferenceDate
