// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ReferenceDate.h"

#include <charconv>
#include <cmath>

#include "catalogue/SessionInfo.h"

double ReferenceDate::toSeconds(const QDateTime& date)
{
    return writeDate(date).toDouble();
}

std::optional<QDateTime> ReferenceDate::read(const QJsonValue& value)
{
    return readDate(value);
}

QDateTime ReferenceDate::fromSeconds(double seconds)
{
    return readDate(seconds).value_or(QDateTime());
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
