// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// One displayable line of a difference: an unchanged, added or removed line
// with its line numbers, a hunk or file header, an informational line, or a
// run of folded unchanged lines.
struct DiffRow
{
    enum class Kind {
        same, // a line present on both sides
        add,  // a line only in the new text
        del,  // a line only in the old text
        hunk, // a hunk header of a unified diff, or a run of folded unchanged lines
        file, // the header of one file in a unified diff
        info, // an informational line (text around the diff, or a refusal)
    };

    // A half-open range of user-perceived characters (grapheme clusters).
    struct Range
    {
        int lower = 0;
        int upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    int id = 0; // position of the row in its list, from 0
    Kind kind = Kind::same;
    std::optional<int> oldLine; // 1-based line number in the old text
    std::optional<int> newLine; // 1-based line number in the new text
    QString text;               // the line as shown, without its "+", "-" or " " marker
    QList<Range> marks;         // characters of `text` to emphasise

    friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

size_t qHash(DiffRow::Kind kind, size_t seed = 0);
