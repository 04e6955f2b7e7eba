// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/MessageBlock.h"

// Builds the two kinds of block; the fields of the other kind stay empty, so the defaulted
// equality compares like with like.
MessageBlock MessageBlock::proseBlock(const QString& text)
{
    MessageBlock block;
    block.kind = Kind::prose;
    block.prose = text;
    return block;
}

MessageBlock MessageBlock::codeBlock(const QString& language, const QString& code)
{
    MessageBlock block;
    block.kind = Kind::code;
    block.language = language;
    block.code = code;
    return block;
}
