// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One piece of a Markdown text as the message splitter of the main window
// cuts it: a fenced code block, or the prose between fences (its lines
// joined by line feeds, line breaks at either end removed). The Markdown
// renderer of the preview takes the splitter's pieces in this form.
struct MarkdownBlock
{
    bool code = false;
    QString language; // code blocks: the first word after the fence, lower-cased
    QString text;     // the code, or the prose

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};
