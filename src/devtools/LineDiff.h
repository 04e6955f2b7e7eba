// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "catalogue/SafeMatches.h"

// One displayable line of a comparison.
struct LineDiffRow
{
    enum class Kind { same, add, del, hunk, info };

    int id = 0;                      // position in the result, from 0
    Kind kind = Kind::same;
    std::optional<int> oldLine;      // 1-based, for same and del rows
    std::optional<int> newLine;      // 1-based, for same and add rows
    QString text;                    // the line's own text
    QList<TextRange> marks;          // what changed within a paired line (UTF-16 units)

    friend bool operator==(const LineDiffRow&, const LineDiffRow&) = default;
};

// A comparison: its rows and the counts of added, removed and unchanged
// lines (counted before folding).
struct LineDiffResult
{
    QList<LineDiffRow> rows;
    int added = 0;
    int removed = 0;
    int unchanged = 0;

    friend bool operator==(const LineDiffResult&, const LineDiffResult&) = default;
};

// A line-by-line comparison of two texts (Myers' difference in linear
// space). Lines that occur in only one text are set aside first, so texts
// with little in common cost little more than reading them.
namespace LineDiff {

// Neither text may have more lines than this.
inline constexpr int kMaxLines = 20000;

// The lines of a text: none for an empty text; CR LF becomes LF; split at LF.
QStringList lines(const QString& text);

// Compares `oldText` with `newText`. Lines match by their key: with
// `ignoreSpace` the pieces between runs of whitespace joined by one space,
// with `ignoreCase` lower-cased. Paired removed and added lines get marks of
// what changed. With a `context`, unchanged runs farther than that many lines
// from a change are folded behind hunk rows; without one every line is a row.
// More than kMaxLines lines in either text give a single info row and zero
// counts.
LineDiffResult compare(const QString& oldText, const QString& newText, bool ignoreCase, bool ignoreSpace,
                       std::optional<int> context);

// The text of the info row for texts that are too large.
QString tooLargeText();

} // namespace LineDiff
