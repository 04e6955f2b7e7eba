// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/Base64Text.h"

#include "devtools/StrictUtf8.h"

namespace {

int sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

QString Base64Text::encode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QByteArray> Base64Text::decodeStrict(const QString& text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(n / 4 * 3);
    for (qsizetype g = 0; g < n; g += 4) {
        const bool last = g + 4 == n;
        int v[4];
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = text.at(g + k).unicode();
            if (c == u'=') {
                v[k] = 0;
                ++pads;
                continue;
            }
            if (pads > 0) // a digit after padding
                return std::nullopt;
            v[k] = sextet(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        if (pads > 2 || (pads > 0 && !last))
            return std::nullopt;
        const quint32 bits = (quint32(v[0]) << 18) | (quint32(v[1]) << 12) | (quint32(v[2]) << 6) | quint32(v[3]);
        out.append(char((bits >> 16) & 0xFF));
        if (pads < 2)
            out.append(char((bits >> 8) & 0xFF));
        if (pads < 1)
            out.append(char(bits & 0xFF));
    }
    return out;
}

std::optional<QString> Base64Text::decode(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size() + 3);
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        if (c == u'-')
            cleaned += u'+';
        else if (c == u'_')
            cleaned += u'/';
        else
            cleaned += c;
    }
    while (cleaned.size() % 4 != 0)
        cleaned += u'=';
    const std::optional<QByteArray> bytes = decodeStrict(cleaned);
    if (!bytes)
        return std::nullopt;
    return StrictUtf8::decode(*bytes);
}
