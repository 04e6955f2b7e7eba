// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "message/MarkdownBlock.h"
#include "preview/MarkdownRow.h"

// The light line-oriented Markdown renderer of the file preview, without its
// drawing: which row each block and line becomes. It never runs or renders
// active content (no HTML, no images); its size is bounded by 3,000 lines
// per prose block and 600 lines per code block, on top of the 200,000
// characters the text preview hands it.
namespace MarkdownDocument {

inline constexpr int proseLines = 3000;
inline constexpr int codeLines = 600;

// The rows of the blocks in order: one code row per code block, and one
// row per prose line (the first 3,000 of each block). Blank lines give no
// row.
QList<MarkdownRow> rows(const QList<MarkdownBlock>& blocks);

// The row of one line of prose. A carriage return ending the line (text
// with CR LF line ends) is not part of it.
MarkdownRow line(const QString& line);

} // namespace MarkdownDocument
