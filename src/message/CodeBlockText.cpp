// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/CodeBlockText.h"

#include <algorithm>

#include "base/L10n.h"
#include "message/CodeHighlight.h"

// Derives what a code block displays from the code, its tag and the line limit, storing nothing.
// The shown count drives the gutter, the cut code and the note, so these agree.
QStringList CodeBlockText::allLines() const
{
    return code.split(u'\n', Qt::KeepEmptyParts);
}

int CodeBlockText::shownCount() const
{
    // Three lines with maxLines 2 show 2 and hide 1; a limit of 0 or less still shows one.
    const qsizetype lines = code.count(u'\n') + 1;
    return int(std::min<qsizetype>(std::max(maxLines, 1), lines));
}

int CodeBlockText::hiddenCount() const
{
    const qsizetype lines = code.count(u'\n') + 1;
    return int(lines - shownCount());
}

QString CodeBlockText::lineNumbers() const
{
    const int shown = std::max(shownCount(), 1);
    QString out;
    for (int i = 1; i <= shown; ++i) {
        if (i > 1)
            out += u'\n';
        out += QString::number(i);
    }
    return out;
}

QString CodeBlockText::shownCode() const
{
    const int shown = shownCount();
    qsizetype end = 0;
    // Steps past shown - 1 line feeds, which exist because shown never exceeds the line count. For
    // "a\nb\nc" with 2 shown, end is 2 and the cut falls at 3, giving "a\nb".
    for (int i = 0; i < shown - 1; ++i)
        end = code.indexOf(u'\n', end) + 1;
    const qsizetype lineEnd = code.indexOf(u'\n', end);
    return lineEnd < 0 ? code : code.left(lineEnd);
}

AttributedText CodeBlockText::coloured() const
{
    return CodeHighlight::attributed(shownCode(), language);
}

QString CodeBlockText::title() const
{
    return language.isEmpty() ? tr_("código") : language;
}

QString CodeBlockText::note() const
{
    const int hidden = hiddenCount();
    return hidden > 0 ? tr_("… %1 líneas más").arg(hidden) : QString();
}
