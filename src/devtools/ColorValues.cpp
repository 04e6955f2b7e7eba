// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/ColorValues.h"

#include <algorithm>
#include <cmath>

#include "base/Text.h"

namespace {

bool isBlankSeparator(QChar c)
{
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029))
        return false;
    return c.isSpace();
}

} // namespace

RgbColor ColorValues::initial()
{
    // The colour of the field's first text, so that "HEX" shows what the
    // field says (0.85, 0.47, 0.34 would truncate one lower per channel).
    return *parseHex(initialHexInput());
}

QString ColorValues::initialHexInput()
{
    return QStringLiteral("#D97857");
}

std::optional<RgbColor> ColorValues::parseHex(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankSeparator(text.at(b)))
        ++b;
    while (e > b && isBlankSeparator(text.at(e - 1)))
        --e;
    QString t = text.mid(b, e - b);
    t.remove(u'#');
    const qsizetype length = Text::graphemeCount(t);
    if (length == 3 && t.size() == 3) {
        QString doubled;
        for (QChar c : t) {
            doubled += c;
            doubled += c;
        }
        t = doubled;
    }
    if (Text::graphemeCount(t) != 6)
        return std::nullopt;
    // Standard unsigned 32-bit hexadecimal conversion: one optional "+",
    // then hexadecimal digits only.
    QStringView digits(t);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    quint32 v = 0;
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + quint32(d);
    }
    return RgbColor{double((v >> 16) & 0xFF) / 255.0, double((v >> 8) & 0xFF) / 255.0, double(v & 0xFF) / 255.0};
}

HslColor ColorValues::hsl(const RgbColor& c)
{
    const double mx = std::max({c.red, c.green, c.blue});
    const double mn = std::min({c.red, c.green, c.blue});
    const double l = (mx + mn) / 2;
    if (mx == mn)
        return {0, 0, l};
    const double d = mx - mn;
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h = 0;
    if (mx == c.red)
        h = (c.green - c.blue) / d + (c.green < c.blue ? 6 : 0);
    else if (mx == c.green)
        h = (c.blue - c.red) / d + 2;
    else
        h = (c.red - c.green) / d + 4;
    return {h * 60, s, l};
}

int ColorValues::channel(double component)
{
    // The tiny allowance keeps a component read from two hex digits (n/255)
    // at n after multiplying back, whatever the last bit of the division.
    const double v = component * 255.0 + 1e-9;
    if (!(v > 0))
        return 0;
    return std::min(255, int(std::trunc(v)));
}

QList<ValueRow> ColorValues::rows(const RgbColor& color)
{
    const int r = channel(color.red);
    const int g = channel(color.green);
    const int b = channel(color.blue);
    const HslColor h = hsl(color);
    return {
        {QStringLiteral("HEX"), QString::asprintf("#%02X%02X%02X", r, g, b)},
        {QStringLiteral("RGB"), QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b)},
        {QStringLiteral("HSL"), QStringLiteral("hsl(%1, %2%, %3%)")
                                    .arg(int(std::trunc(h.hue)))
                                    .arg(int(std::trunc(h.saturation * 100)))
                                    .arg(int(std::trunc(h.lightness * 100)))},
        {QStringLiteral("Qt"), QStringLiteral("QColor(%1, %2, %3)").arg(r).arg(g).arg(b)},
    };
}
