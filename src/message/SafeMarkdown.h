// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

#include "message/AttributedText.h"

// Inline Markdown of message prose whose links survive only for schemes that
// open in a browser or a mail client. Message text comes from outside (model
// answers, files, archived conversations), so a link to a local file, a
// script address, a settings panel or the application's own scheme must
// never become clickable.
namespace SafeMarkdown {

// The link schemes whose links survive, lower case: "http", "https",
// "mailto". Built once, on first use.
const QSet<QString>& allowedSchemes();

// The scheme of a link address, lower-cased: the letters, digits, "+", "-"
// and "." before the first ":", starting with a letter; the empty text for
// an address without one (a relative address, or anything else before the
// colon, so "java\tscript:" has no scheme).
QString scheme(const QString& address);

// Whether a link to `address` may be opened: its scheme is allowed.
bool allows(const QString& address);

// The attributed text of a prose block: inline Markdown read with its
// whitespace kept (see InlineMarkdown), then every link whose scheme is not
// allowed loses its link; its characters and other styles stay. Never fails:
// every text is read, whatever its Markdown.
AttributedText attributed(const QString& text);

} // namespace SafeMarkdown
