// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/NumberBase.h"

#include <limits>

#include "base/L10n.h"

namespace {

bool isBlankSeparator(QChar c)
{
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029))
        return false;
    return c.isSpace();
}

int digitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// Standard signed 64-bit conversion: one optional sign, then at least one
// digit of the base; overflow refuses.
std::optional<qint64> toInt64(QStringView s, int base)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Accumulate as a negative number so the most negative value fits.
    const qint64 min = std::numeric_limits<qint64>::min();
    qint64 acc = 0;
    for (QChar c : s) {
        const int d = digitValue(c);
        if (d >= base)
            return std::nullopt;
        if (acc < (min + d) / base)
            return std::nullopt;
        acc = acc * base - d;
    }
    if (negative)
        return acc;
    if (acc == min)
        return std::nullopt;
    return -acc;
}

} // namespace

QStringList NumberBase::prefixes(int base)
{
    switch (base) {
    case 16:
        return {QStringLiteral("0x"), QStringLiteral("0X")};
    case 2:
        return {QStringLiteral("0b"), QStringLiteral("0B")};
    case 8:
        return {QStringLiteral("0o"), QStringLiteral("0O")};
    default:
        return {};
    }
}

std::optional<qint64> NumberBase::parse(const QString& text, int base)
{
    if (base < 2 || base > 36)
        return std::nullopt;
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankSeparator(text.at(b)))
        ++b;
    while (e > b && isBlankSeparator(text.at(e - 1)))
        --e;
    QString t = text.mid(b, e - b);
    t.remove(u'_');
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    for (const QString& p : prefixes(base)) {
        if (t.startsWith(p))
            t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<qint64> v = toInt64(t, base);
    if (!v)
        return std::nullopt;
    if (negative) {
        // "--9223372036854775808" cannot be negated in 64 bits: refused.
        if (*v == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return -*v;
    }
    return v;
}

QString NumberBase::format(qint64 value, int base)
{
    const bool negative = value < 0;
    // Magnitude as unsigned so the most negative value prints too.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude, base).toUpper();
    return negative ? u'-' + digits : digits;
}

QString NumberBase::invalidText()
{
    return tr_("Número no válido para esa base.");
}

QList<ValueRow> NumberBase::rows(qint64 value)
{
    return {
        {tr_("Decimal"), format(value, 10)},
        {tr_("Hexadecimal"), format(value, 16)},
        {tr_("Binario"), format(value, 2)},
        {tr_("Octal"), format(value, 8)},
    };
}
