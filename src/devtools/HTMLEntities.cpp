// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/HTMLEntities.h"

#include <optional>

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Length of the reference "&...;" starting at `at` (an ampersand) as the
// pattern &(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*); reads it, or 0.
qsizetype referenceLength(const QString& s, qsizetype at)
{
    const qsizetype n = s.size();
    qsizetype i = at + 1;
    auto ch = [&](qsizetype k) -> char16_t { return k < n ? s.at(k).unicode() : u'\0'; };
    if (ch(i) == u'#') {
        ++i;
        if (ch(i) == u'x' || ch(i) == u'X') {
            const qsizetype start = i + 1;
            qsizetype j = start;
            while (isHexDigit(ch(j)))
                ++j;
            if (j > start && ch(j) == u';')
                return j + 1 - at;
            // "&#x;" is not hexadecimal; it cannot be decimal either.
            return 0;
        }
        const qsizetype start = i;
        while (isDigit(ch(i)))
            ++i;
        return i > start && ch(i) == u';' ? i + 1 - at : 0;
    }
    if (!isAsciiLetter(ch(i)))
        return 0;
    ++i;
    while (isAsciiLetter(ch(i)) || isDigit(ch(i)))
        ++i;
    return ch(i) == u';' ? i + 1 - at : 0;
}

std::optional<QString> numericReplacement(QStringView body)
{
    int base = 10;
    if (body.startsWith(u'x') || body.startsWith(u'X')) {
        base = 16;
        body = body.mid(1);
    }
    quint64 value = 0;
    for (QChar c : body) {
        const char16_t u = c.unicode();
        const int d = isDigit(u) ? u - u'0' : (u >= u'a' ? u - u'a' + 10 : u - u'A' + 10);
        value = value * base + d;
        if (value > 0xFFFFFFFFull)
            return std::nullopt; // does not fit in 32 bits
    }
    if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    const char32_t cp = char32_t(value);
    return QString::fromUcs4(&cp, 1);
}

} // namespace

const QHash<QString, QString>& HTMLEntities::named()
{
    static const QHash<QString, QString> table = [] {
        static const struct
        {
            const char* name;
            char32_t cp;
        } kEntries[] = {
            {"amp", 0x26},     {"lt", 0x3C},      {"gt", 0x3E},      {"quot", 0x22},     {"apos", 0x27},
            {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122},  {"euro", 0x20AC},
            {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},    {"sect", 0xA7},     {"deg", 0xB0},
            {"plusmn", 0xB1},  {"times", 0xD7},   {"divide", 0xF7},  {"hellip", 0x2026}, {"mdash", 0x2014},
            {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},
            {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},  {"middot", 0xB7},   {"iexcl", 0xA1},
            {"iquest", 0xBF},  {"aacute", 0xE1},  {"eacute", 0xE9},  {"iacute", 0xED},   {"oacute", 0xF3},
            {"uacute", 0xFA},  {"ntilde", 0xF1},  {"uuml", 0xFC},    {"Aacute", 0xC1},   {"Eacute", 0xC9},
            {"Iacute", 0xCD},  {"Oacute", 0xD3},  {"Uacute", 0xDA},  {"Ntilde", 0xD1},   {"Uuml", 0xDC},
        };
        QHash<QString, QString> t;
        t.reserve(45);
        for (const auto& e : kEntries)
            t.insert(QString::fromLatin1(e.name), QString::fromUcs4(&e.cp, 1));
        return t;
    }();
    return table;
}

QString HTMLEntities::encode(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HTMLEntities::decode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) != u'&')
            continue;
        const qsizetype len = referenceLength(text, i);
        if (len == 0)
            continue;
        const QStringView body = QStringView(text).mid(i + 1, len - 2);
        std::optional<QString> replacement;
        if (body.startsWith(u'#')) {
            replacement = numericReplacement(body.mid(1));
        } else {
            const auto it = named().constFind(body.toString());
            if (it != named().constEnd())
                replacement = *it;
        }
        if (replacement) {
            out += QStringView(text).mid(copied, i - copied);
            out += *replacement;
            copied = i + len;
        }
        i += len - 1; // matches never overlap
    }
    out += QStringView(text).mid(copied);
    return out;
}
