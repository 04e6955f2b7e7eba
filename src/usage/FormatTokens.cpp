// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/FormatTokens.h"

#include <cmath>

#include <QLocale>

#include "base/L10n.h"

namespace {

// `value` (at least 1) with three significant digits at most, trailing
// zeros of the fraction dropped.
QString significant(double value, const QLocale& locale)
{
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

double rounded(double value)
{
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

QString formatTokens(qint64 count)
{
    const QLocale locale;
    if (count >= 1000000000LL)
        return tr_("%1 mil M").arg(locale.toString(double(count) / 1e9, 'f', 1));
    const double magnitude = std::abs(double(count));
    if (magnitude < 1000)
        return locale.toString(count);
    QLocale plain = locale; // "1000 M", never "1.000 M"
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Rounding may carry into the next unit: 999.999 thousand is a million.
    double value = rounded(magnitude / 1e3);
    bool millions = false;
    if (value >= 1000) {
        value = rounded(magnitude / 1e6);
        millions = true;
    }
    QString number = significant(value, plain);
    if (count < 0)
        number.prepend(locale.negativeSign());
    return (millions ? tr_("%1 M") : tr_("%1 mil")).arg(number);
}
