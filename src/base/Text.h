// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Character limits of the system count user-perceived characters (extended
// grapheme clusters), not bytes or UTF-16 code units.
namespace Text {

// Number of grapheme clusters in `s`.
qsizetype graphemeCount(const QString& s);

// The first `n` grapheme clusters of `s` (all of `s` when it is shorter).
QString graphemePrefix(const QString& s, qsizetype n);

// The last `n` grapheme clusters of `s` (all of `s` when it is shorter).
QString graphemeSuffix(const QString& s, qsizetype n);

// True when `s` has more than `n` grapheme clusters; stops counting early.
bool longerThan(const QString& s, qsizetype n);

// `s` without leading and trailing spaces and tabs. Only those two: a line
// break typed into a field, or a no-break space, is part of the text.
QStringView trimBlanks(QStringView s);

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1.
int hexDigit(char32_t c);

} // namespace Text
