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

// Text from outside (a title, a prompt, a folder or file name) as shown on
// one line, in the window and on the command line: every line break (CR LF
// counting as one) and tab becomes one space; the other control characters
// (C0, DEL, C1), which would move a terminal's cursor or send it an escape
// sequence, are dropped; and the characters that change the order or the
// look of the text around them without showing themselves (the bidirectional
// controls U+202A-202E, U+2066-2069, U+200E, U+200F, U+061C, and the
// zero-width U+200B-200D, U+2060, U+FEFF) are written out as "\u202E", so
// "proj\u202Etxt.exe" cannot pass for "projexe.txt". A joiner between two
// emoji, which builds one picture of them, stays.
QString displayLine(QString text);

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1.
int hexDigit(char32_t c);

} // namespace Text
