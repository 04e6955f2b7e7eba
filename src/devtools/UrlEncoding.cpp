// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/UrlEncoding.h"

#include "base/Text.h"
#include "devtools/StrictUtf8.h"

namespace {

int hexDigit(QChar ch)
{
    return Text::hexDigit(ch.unicode());
}

} // namespace

const QString& UrlEncoding::uriComponentAllowed()
{
    static const QString set =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()");
    return set;
}

bool UrlEncoding::isAllowed(QChar c)
{
    return c.unicode() < 0x80 && uriComponentAllowed().contains(c);
}

std::optional<QString> UrlEncoding::encode(const QString& text)
{
    if (!StrictUtf8::isValidUnicode(text))
        return std::nullopt;
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 3);
    const QByteArray bytes = text.toUtf8();
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80 && isAllowed(QLatin1Char(b))) {
            out += QLatin1Char(b);
        } else {
            out += u'%';
            out += QLatin1Char(kHex[u >> 4]);
            out += QLatin1Char(kHex[u & 0xF]);
        }
    }
    return out;
}

std::optional<QString> UrlEncoding::decode(const QString& text)
{
    if (!StrictUtf8::isValidUnicode(text))
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            if (c.isHighSurrogate() && i + 1 < n) {
                bytes += QString(text.constData() + i, 2).toUtf8();
                ++i;
            } else {
                bytes += QString(c).toUtf8();
            }
            continue;
        }
        const int hi = i + 1 < n ? hexDigit(text.at(i + 1)) : -1;
        const int lo = i + 2 < n ? hexDigit(text.at(i + 2)) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    return StrictUtf8::decode(bytes);
}
