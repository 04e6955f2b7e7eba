// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The delimited-text reader of the table preview: a small state machine over
// the user-perceived characters of a text (a carriage return followed by a
// line feed is one character and one line break). It understands quoted
// fields with doubled quotes and line breaks inside quotes, and stops at
// fixed caps of rows and columns, so no text gives an unbounded grid.
namespace CSV {

// The delimiter to use for `text`: comma, semicolon or tab, whichever occurs
// most often in the first line (ties go to the earlier of the three; quotes
// are not taken into account). A first line with none of them gives comma.
QChar delimiter(const QString& text);

// The rows of `text`, each a list of fields. Parsing stops once `maxRows`
// rows are read; fields beyond `maxColumns` in a line are dropped while the
// line is still read to its end. Fields are never trimmed; a blank line is a
// row of one empty field; a final line break adds no row; a quote opens a
// quoted field only at the start of a field, and an opening quote that is
// never closed takes the rest of the text. Never fails.
QList<QStringList> parse(const QString& text, QChar delimiter, int maxRows, int maxColumns);

// Whether `c` (one user-perceived character) ends a line: line feed,
// carriage return, the pair of both, vertical tab, form feed, next-line,
// line separator or paragraph separator.
bool isLineBreak(QStringView c);

} // namespace CSV
