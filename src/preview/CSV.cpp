// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/CSV.h"

#include <QTextBoundaryFinder>

namespace {

constexpr char16_t kQuote = u'"';

bool isLineBreakUnit(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// One user-perceived character equal to the single code unit `c`. A quote or
// a comma followed by a combining mark is one character of its own, neither
// a quote nor a delimiter.
bool is(QStringView cluster, char16_t c)
{
    return cluster.size() == 1 && cluster.at(0).unicode() == c;
}

} // namespace

bool CSV::isLineBreak(QStringView c)
{
    if (c.size() == 1)
        return isLineBreakUnit(c.at(0).unicode());
    return c.size() == 2 && c.at(0) == u'\r' && c.at(1) == u'\n';
}

QChar CSV::delimiter(const QString& text)
{
    // Line breaks are control characters: no character extends across one,
    // so the first line ends at the first line-break code unit.
    qsizetype end = 0;
    while (end < text.size() && !isLineBreakUnit(text.at(end).unicode()))
        ++end;
    const QString first = text.left(end);

    int counts[3] = {0, 0, 0}; // comma, semicolon, tab
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, first);
    qsizetype pos = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const QStringView c = QStringView(first).mid(pos, next - pos);
        if (is(c, u','))
            ++counts[0];
        else if (is(c, u';'))
            ++counts[1];
        else if (is(c, u'\t'))
            ++counts[2];
        pos = next;
    }
    int best = 0;
    for (int candidate = 1; candidate < 3; ++candidate)
        if (counts[candidate] > counts[best])
            best = candidate;
    static constexpr char16_t kCandidates[3] = {u',', u';', u'\t'};
    return QChar(kCandidates[best]);
}

QList<QStringList> CSV::parse(const QString& text, QChar delimiter, int maxRows, int maxColumns)
{
    QList<QStringList> result;
    QStringList row;
    QString field;
    bool quoted = false;
    const char16_t delim = delimiter.unicode();
    const QStringView all(text);

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    while (result.size() < maxRows) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        const QStringView c = all.mid(pos, next - pos);
        pos = next;
        if (quoted) {
            if (is(c, kQuote)) {
                // A doubled quote is one quote of the field; a single one
                // closes it.
                const qsizetype after = finder.toNextBoundary();
                if (after == next + 1 && all.at(next) == kQuote) {
                    field.append(QChar(kQuote));
                    pos = after;
                } else {
                    quoted = false;
                    finder.setPosition(next);
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (is(c, kQuote) && field.isEmpty()) {
            quoted = true;
        } else if (is(c, delim)) {
            if (row.size() < maxColumns)
                row.append(field);
            field.clear();
        } else if (isLineBreak(c)) {
            if (row.size() < maxColumns)
                row.append(field);
            field.clear();
            result.append(row);
            row.clear();
        } else {
            field.append(c);
        }
    }
    if (result.size() < maxRows && (!row.isEmpty() || !field.isEmpty())) {
        if (row.size() < maxColumns)
            row.append(field);
        result.append(row);
    }
    return result;
}
