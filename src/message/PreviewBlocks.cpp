// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/PreviewBlocks.h"

#include "message/MessageSplit.h"

// Converts split message blocks into the renderer's form, where a flag replaces the kind and one
// text field holds either content. Splitting feeds the list conversion, which calls this one per
// block.
MarkdownBlock PreviewBlocks::from(const MessageBlock& block)
{
    MarkdownBlock out;
    out.code = block.kind == MessageBlock::Kind::code;
    out.language = out.code ? block.language : QString();
    out.text = out.code ? block.code : block.prose;
    return out;
}

// Keeps order and count: one block out for each block in.
QList<MarkdownBlock> PreviewBlocks::from(const QList<MessageBlock>& blocks)
{
    QList<MarkdownBlock> out;
    out.reserve(blocks.size());
    for (const MessageBlock& block : blocks)
        out.append(from(block));
    return out;
}

QList<MarkdownBlock> PreviewBlocks::split(const QString& text)
{
    return from(MessageSplit::blocks(text));
}
