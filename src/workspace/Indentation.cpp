// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/Indentation.h"

#include <algorithm>
#include <numeric>

namespace {

// The characters that end a line: LF, VT, FF, CR (CR LF counts once), NEL
// and the Unicode line and paragraph separators.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::optional<int> Indentation::detect(const QString& text)
{
    int tabLines = 0;
    int spaceLines = 0;
    qsizetype step = 0;
    int seen = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && seen < linesRead) {
        // One line: from i to the next break; empty lines do not count.
        qsizetype end = i;
        while (end < n && !isLineBreak(text[end]))
            ++end;
        if (end > i) {
            ++seen;
            if (text[i] == u'\t') {
                ++tabLines;
            } else if (text[i] == u' ') {
                qsizetype spaces = 0;
                while (i + spaces < end && text[i + spaces] == u' ')
                    ++spaces;
                if (i + spaces < end) { // a line of spaces only says nothing
                    step = std::gcd(step, spaces);
                    ++spaceLines;
                }
            }
        }
        i = end + 1;
    }
    if (spaceLines < tabLines)
        return std::nullopt;
    if (spaceLines == 0)
        return 4;
    return int(std::clamp<qsizetype>(step, 2, 8));
}
