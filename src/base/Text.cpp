// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

#include <QTextBoundaryFinder>

namespace {

// Code-unit position after the first `n` clusters, or -1 when the text has
// no more than `n` clusters. ASCII-only prefixes are the common case and need
// no boundary finder: a cluster break is certain between two ASCII
// characters other than CR LF.
qsizetype cutPosition(const QString& s, qsizetype n)
{
    if (s.size() <= n)
        return -1; // never more clusters than code units
    if (n <= 0)
        return 0;
    qsizetype i = 0;
    const QChar* d = s.constData();
    const qsizetype len = s.size();
    qsizetype clusters = 0;
    while (i < len && d[i].unicode() < 0x80) {
        if (d[i] == u'\r' && i + 1 < len && d[i + 1] == u'\n')
            break;
        if (clusters == n) {
            // the next ASCII char starts a cluster unless a combining mark follows it;
            // the cluster boundary before it is certain.
            return i;
        }
        ++clusters;
        ++i;
        // a non-ASCII character right after may extend this cluster: back off
        if (i < len && d[i].unicode() >= 0x80) {
            --clusters;
            --i;
            break;
        }
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(i);
    while (clusters < n) {
        if (finder.toNextBoundary() < 0)
            return -1;
        ++clusters;
    }
    const qsizetype pos = finder.position();
    return pos >= len ? -1 : pos;
}

} // namespace

qsizetype Text::graphemeCount(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0 && finder.position() <= s.size()) {
        ++count;
        if (finder.position() == s.size())
            break;
    }
    return count;
}

QString Text::graphemePrefix(const QString& s, qsizetype n)
{
    const qsizetype cut = cutPosition(s, n);
    return cut < 0 ? s : s.left(cut);
}

QString Text::graphemeSuffix(const QString& s, qsizetype n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.toEnd();
    for (qsizetype i = 0; i < n; ++i)
        if (finder.toPreviousBoundary() <= 0)
            return s;
    return s.mid(finder.position());
}

bool Text::longerThan(const QString& s, qsizetype n)
{
    return cutPosition(s, n) >= 0;
}

QStringView Text::trimBlanks(QStringView s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!s.isEmpty() && blank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

int Text::hexDigit(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

namespace {

bool isHiddenFormat(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C
           || (u >= 0x200B && u <= 0x200D) || u == 0x2060 || u == 0xFEFF;
}

bool isBreakOrTab(char16_t u)
{
    return (u >= u'\t' && u <= u'\r') || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isControl(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// A zero-width joiner inside an emoji sequence: after a pictograph (outside
// the basic plane, or a symbol of U+2600-27BF) or its presentation selector,
// before another.
bool joinsEmoji(const QString& text, qsizetype at)
{
    if (at == 0 || at + 1 >= text.size())
        return false;
    const char16_t before = text[at - 1].unicode();
    const char16_t after = text[at + 1].unicode();
    const bool pictureBefore =
        QChar::isLowSurrogate(before) || before == 0xFE0F || (before >= 0x2600 && before <= 0x27BF);
    const bool pictureAfter = QChar::isHighSurrogate(after) || (after >= 0x2600 && after <= 0x27BF);
    return pictureBefore && pictureAfter;
}

} // namespace

QString Text::displayLine(QString text)
{
    bool plain = true;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (isControl(u) || isBreakOrTab(u) || isHiddenFormat(u)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // one space for the pair, given by its LF
        if (isBreakOrTab(u))
            out += u' ';
        else if (isControl(u))
            continue;
        else if (isHiddenFormat(u) && !(u == 0x200D && joinsEmoji(text, i)))
            out += QLatin1String("\\u") + QString::number(uint(u), 16).toUpper().rightJustified(4, u'0');
        else
            out += text[i];
    }
    return out;
}
