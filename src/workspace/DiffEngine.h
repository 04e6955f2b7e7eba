// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "workspace/DiffRow.h"

// Turns two texts, or one unified diff as git prints it, into a flat list of
// displayable rows, and marks inside a removed line and the added line that
// replaces it the characters that changed. Pure functions over values: they
// touch no file and no state and may run on any thread.
namespace DiffEngine {

// Texts with more lines than this on either side are not compared.
inline constexpr int maxLines = 20000;
// Lines with more characters than this get no character marks.
inline constexpr int maxMarkedCharacters = 2000;

struct Result
{
    QList<DiffRow> rows; // folded when a context was given
    int added = 0;       // `add` rows before folding
    int removed = 0;     // `del` rows before folding
    int unchanged = 0;   // `same` rows before folding
    friend bool operator==(const Result&, const Result&) = default;
};

using Marks = QList<DiffRow::Range>;

// Line comparison of two texts ("\r\n" counts as "\n"; a text that ends with
// a line feed has a last, empty line). With `ignoreSpace`, runs of spaces and
// tabs count as one space and leading and trailing ones vanish; with
// `ignoreCase`, lines match regardless of case. With a context, unchanged
// lines farther than `context` lines from any change are folded.
Result compare(const QString& oldText, const QString& newText, bool ignoreCase, bool ignoreSpace,
               std::optional<int> context);

// The rows of a unified diff text (git's "show" or "diff" with "--stat" and
// "--patch"): text before the first file header becomes `info` rows, git's
// header lines inside a file section are dropped.
QList<DiffRow> parseUnified(const QString& text);

// Folds the unchanged rows farther than `context` (not negative) rows from
// any other row into one `hunk` row per run ("146 líneas iguales").
QList<DiffRow> fold(const QList<DiffRow>& rows, int context);

// Sets `marks` on removed rows and the added rows that directly follow them,
// paired in order.
void markInlineChanges(QList<DiffRow>& rows);

// The changed characters of the old and the new line, or none when either is
// empty or longer than maxMarkedCharacters, or when more than 0.6 of the
// longer line changed.
std::optional<std::pair<Marks, Marks>> charMarks(const QString& oldLine, const QString& newLine);

} // namespace DiffEngine
