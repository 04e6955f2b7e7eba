// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The three rows shown for a typed Unix time.
struct TimestampRows
{
    QString local;    // "Hora local"
    QString iso;      // "UTC (ISO 8601)"
    QString relative; // "Relativo"

    friend bool operator==(const TimestampRows&, const TimestampRows&) = default;
};

// Conversions of the Unix-time tool. A moment is a number of seconds since
// 1970-01-01 00:00:00 UTC, fractions kept.
namespace Timestamp {

// The typed text as seconds: spaces and tabs around it are ignored; the rest
// must be a decimal number (sign, point and exponent allowed, also "inf" and
// "nan"); a number above 9 999 999 999 counts as milliseconds. None when it
// is not a number.
std::optional<double> parse(const QString& text);

// The line shown instead of the rows when the text is not a number.
QString notANumberText();

// 1970-01-01T00:00:00Z form in UTC, whole seconds (rounded down).
QString iso8601(double seconds);

// The weekday, day, month and year and the time with seconds, in the given
// locale and time zone.
QString localText(double seconds, const QLocale& locale, const QTimeZone& zone);

// The distance from `nowSeconds` in words ("hace 5 minutos", "mañana",
// "dentro de 3 años").
QString relativeText(double seconds, double nowSeconds);

// The three rows; the texts for a moment that is not finite or that no date
// can show say so instead of a date.
TimestampRows rows(double seconds, double nowSeconds, const QLocale& locale = QLocale(),
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// A date as whole Unix seconds and milliseconds, truncated toward zero.
qint64 unixSeconds(const QDateTime& date);
qint64 unixMilliseconds(const QDateTime& date);

// The current Unix time in whole seconds, as decimal digits.
QString nowText();

} // namespace Timestamp
