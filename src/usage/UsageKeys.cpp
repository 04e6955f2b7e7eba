// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsageKeys.h"

#include <charconv>

QString secondsText(double seconds)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QStringLiteral("0.0");
    QString out = QString::fromLatin1(buf, r.ptr - buf);
    if (!out.contains(QLatin1Char('.')))
        out += QLatin1String(".0");
    return out;
}

QString secondsText(const QDateTime& date)
{
    return secondsText(double(date.toMSecsSinceEpoch()) / 1000.0);
}
