// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "message/MarkdownBlock.h"
#include "message/MessageBlock.h"

// The message splitter's blocks in the form the Markdown renderer of the
// file preview takes.
namespace PreviewBlocks {

MarkdownBlock from(const MessageBlock& block);
QList<MarkdownBlock> from(const QList<MessageBlock>& blocks);

// MessageSplit::blocks of `text`, converted.
QList<MarkdownBlock> split(const QString& text);

} // namespace PreviewBlocks
