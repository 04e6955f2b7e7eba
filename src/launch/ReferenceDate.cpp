// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ReferenceDate.h"

#include <charconv>
#include <cmath>



namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMs = 978307200000LL;

} // namespace

double ReferenceDate::toSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

QDateTime ReferenceDate::fromSeconds(double seconds)
{
    const double ms = std::llround(seconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms) + referenceEpochMs, Qt::UTC);
}

QByteArray ReferenceDate::shortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QByteArrayLiteral("0");
    return QByteArray(buf, res.ptr - buf);
}
