// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "message/MessageBlock.h"

// Cuts a message into prose and fenced code blocks.
namespace MessageSplit {

// The blocks of a message in text order. Lines end at line feeds; a
// carriage return right before a line feed is part of the line end, so CR LF
// text splits like LF text. A line whose text,
// without leading and trailing spaces and tabs, begins with three backticks
// is a fence: outside code it opens a block whose language is the first
// space-separated word after those three characters, lower-cased; inside
// code any fence closes the block, its tag ignored. A fence never closed
// still gives its block, holding the lines up to the end. The lines outside
// fences form prose blocks, joined by line feeds and without line breaks at
// either end; empty ones are dropped. Never fails.
QList<MessageBlock> blocks(const QString& text);

} // namespace MessageSplit
