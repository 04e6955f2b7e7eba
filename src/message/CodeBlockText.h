// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "message/AttributedText.h"

// What the code-block view of a message shows, without its drawing: the
// header's title, the numbered lines (at most `maxLines` of them, coloured)
// and the note on the lines left out. "Copiar" copies `code` whole.
struct CodeBlockText
{
    // Every caller shows at most this many lines.
    static constexpr int defaultMaxLines = 600;

    QString code;     // the whole code
    QString language; // the fence tag as written; may be empty
    int maxLines = defaultMaxLines;

    // `code` cut at every line feed, empty pieces kept: the empty code is one
    // empty line, and a trailing line feed gives a last empty line.
    QStringList allLines() const;
    // How many lines are shown: the smaller of `maxLines` (at least 1) and
    // the number of lines.
    int shownCount() const;
    // How many lines are left out.
    int hiddenCount() const;
    // The numbers of the gutter, one per line: 1 to the shown count.
    QString lineNumbers() const;
    // The shown lines, joined by line feeds.
    QString shownCode() const;
    // The shown code, coloured by the language's rules.
    AttributedText coloured() const;
    // The header's title: the tag as written, "código" when it is empty.
    QString title() const;
    // "… N líneas más" when lines are left out, else the empty text.
    QString note() const;

    friend bool operator==(const CodeBlockText&, const CodeBlockText&) = default;
};
