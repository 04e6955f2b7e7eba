// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/Generators.h"

#include <algorithm>
#include <cmath>

#include <QList>
#include <QRandomGenerator>

namespace {

QString capitalisedFirst(const QString& s)
{
    if (s.isEmpty())
        return s;
    const qsizetype firstLength = s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1;
    return s.left(firstLength).toUpper() + s.mid(firstLength);
}

} // namespace

Generators::RandomWords Generators::systemRandom()
{
    return [] { return QRandomGenerator::system()->generate(); };
}

quint32 Generators::uniform(quint32 bound, const RandomWords& random)
{
    if (bound <= 1)
        return 0;
    // Reject the top partial block of the 32-bit range so every value in
    // [0, bound) is equally likely.
    const quint32 limit = quint32(0x100000000ull - (0x100000000ull % bound));
    for (;;) {
        const quint32 r = random();
        if (limit == 0 || r < limit)
            return r % bound;
    }
}

QString Generators::uuidV4(const RandomWords& random)
{
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        const quint32 w = random();
        for (int k = 0; k < 4; ++k)
            b[i + k] = static_cast<unsigned char>(w >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += u'-';
        out += QLatin1Char(kHex[b[i] >> 4]);
        out += QLatin1Char(kHex[b[i] & 0xF]);
    }
    return out;
}

const QStringList& Generators::passwordClasses()
{
    static const QStringList classes = {
        QStringLiteral("abcdefghijkmnopqrstuvwxyz"),
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"),
        QStringLiteral("23456789"),
        QStringLiteral("!@#$%^&*()-_=+[]{};:,.?"),
    };
    return classes;
}

const QStringList& Generators::loremWords()
{
    static const QStringList words =
        QStringLiteral(
            "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
            "dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea "
            "commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum fugiat nulla pariatur "
            "excepteur sint occaecat cupidatat non proident sunt culpa qui officia deserunt mollit anim id est laborum")
            .split(u' ');
    return words;
}

QString Generators::uuids(const UuidOptions& options, const RandomWords& random)
{
    const int count = std::clamp(options.count, 1, 500);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString u = uuidV4(random);
        if (!options.hyphens)
            u.remove(u'-');
        if (!options.upper)
            u = u.toLower();
        lines.append(u);
    }
    return lines.join(u'\n');
}

QString Generators::passwords(const PasswordOptions& options, const RandomWords& random)
{
    const QStringList& all = passwordClasses();
    QStringList chosen;
    if (options.lower)
        chosen.append(all.at(0));
    if (options.upper)
        chosen.append(all.at(1));
    if (options.digits)
        chosen.append(all.at(2));
    if (options.symbols)
        chosen.append(all.at(3));
    if (chosen.isEmpty())
        chosen.append(all.at(0));
    const QString pool = chosen.join(QString());

    const double rawLength = std::isfinite(options.length) ? options.length : 20.0;
    const int length = int(std::clamp(rawLength, 6.0, 128.0));
    const int count = std::clamp(options.count, 1, 50);

    auto pick = [&](const QString& set) { return set.at(qsizetype(uniform(quint32(set.size()), random))); };

    QStringList lines;
    lines.reserve(count);
    for (int n = 0; n < count; ++n) {
        QString pw;
        pw.reserve(length);
        for (int i = 0; i < length; ++i)
            pw += pick(pool);
        if (length >= chosen.size()) {
            // Fisher-Yates shuffle of the positions; the first ones get one
            // character of each chosen class.
            QList<int> positions(length);
            for (int i = 0; i < length; ++i)
                positions[i] = i;
            for (int i = length - 1; i > 0; --i)
                std::swap(positions[i], positions[int(uniform(quint32(i + 1), random))]);
            for (qsizetype c = 0; c < chosen.size(); ++c)
                pw[positions[c]] = pick(chosen.at(c));
        }
        lines.append(pw);
    }
    return lines.join(u'\n');
}

QString Generators::lorem(const LoremOptions& options, const RandomWords& random)
{
    const QStringList& words = loremWords();
    const int paragraphs = std::clamp(options.paragraphs, 1, 50);
    QStringList out;
    out.reserve(paragraphs);
    for (int p = 0; p < paragraphs; ++p) {
        const int sentences = 4 + int(uniform(4, random));
        QStringList paragraph;
        for (int s = 0; s < sentences; ++s) {
            const int count = 8 + int(uniform(9, random));
            QStringList sentence;
            if (p == 0 && s == 0)
                sentence = words.mid(0, 5);
            for (int w = 0; w < count; ++w)
                sentence.append(words.at(qsizetype(uniform(quint32(words.size()), random))));
            paragraph.append(capitalisedFirst(sentence.join(u' ')) + u'.');
        }
        out.append(paragraph.join(u' '));
    }
    return out.join(QStringLiteral("\n\n"));
}
