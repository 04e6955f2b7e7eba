// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One piece of a message: a run of ordinary text, or a fenced code block.
struct MessageBlock
{
    enum class Kind { prose, code };

    Kind kind = Kind::prose;
    QString prose;    // prose: the text, line breaks at either end removed
    QString language; // code: the opening fence's first word, lower-cased; may be empty
    QString code;     // code: the lines between the fences, joined by line feeds

    static MessageBlock proseBlock(const QString& text);
    static MessageBlock codeBlock(const QString& language, const QString& code);

    friend bool operator==(const MessageBlock&, const MessageBlock&) = default;
};
