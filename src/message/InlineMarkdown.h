// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "message/AttributedText.h"

// A reader of inline Markdown that keeps whitespace as written. It knows
// emphasis and strong emphasis ("*", "_"), strikethrough ("~~" or "~"),
// inline code (backtick strings), inline links and images
// ("[text](address "title")"), autolinks ("<scheme:...>", "<name@host>"),
// backslash escapes of ASCII punctuation and character references ("&amp;",
// "&#233;", "&#xE9;"; named ones from a table of the common names, any other
// name staying as written). A backslash before a line break is kept: the
// break itself already stays, so it marks nothing. Block syntax (headings, lists, quotes, indented code,
// tables) is not read: those characters stay as they are, as do every space
// and line break, and raw HTML, which is shown as text. An image shows its
// description; its address is dropped. Reference links need definitions,
// which are block syntax, so they stay literal too.
//
// Every link is kept here, whatever its address: SafeMarkdown decides which
// survive. Work is close to linear in the length of the text, whatever the
// input (no backtracking over brackets, quotes or backticks).
namespace InlineMarkdown {

AttributedText read(const QString& text);

} // namespace InlineMarkdown
