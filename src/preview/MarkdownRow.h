// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One row of the rendered Markdown view: a fenced code block, or one line
// of prose drawn on its own. Inline Markdown in `text` (headings, bullets,
// quotes, paragraph lines) goes through the safe inline renderer; table rows
// are shown verbatim.
struct MarkdownRow
{
    enum class Kind {
        code,      // `text` is the code, drawn by the code-block view with `maxLines`
        heading,   // `level` 1 to 6
        bullet,    // "•" and `text`, indented by `indent` points
        quote,     // secondary style, 12 points of leading padding
        tableRow,  // verbatim, monospaced
        rule,      // a divider
        paragraph, // the untrimmed line
        blank,     // draws nothing
    };

    Kind kind = Kind::blank;
    QString text;
    int level = 0;    // heading level
    int indent = 0;   // leading padding of a bullet, in points
    QString language; // code blocks
    int maxLines = 0; // code blocks

    friend bool operator==(const MarkdownRow&, const MarkdownRow&) = default;
};
