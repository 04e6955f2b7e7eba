// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "message/AttributedText.h"
#include "workspace/Syntax.h"

// Colouring of the code blocks of messages with the code editor's syntax
// rules. Every run of the result carries a palette colour name: "text" for
// the plain code, else the name of a syntax colour ("keyword", "string",
// "number", "comment", "tag").
namespace CodeHighlight {

// Longer code (counted in UTF-16 units) is shown in the text colour alone,
// so that a huge block never stalls the view.
inline constexpr qsizetype maxColouredLength = 29999;

// The base colour of code.
QString textColour();

// The palette name of a syntax colour.
QString colourName(Syntax::Colour colour);

// The language id of the syntax rules for a fence tag: the value of the
// alias table when the tag is a key (exact match: "python" is "py", "c++"
// is "cpp", "plaintext" is "txt", ...), else the tag unchanged.
QString fenceLanguage(const QString& tag);

// The alias table, fence tag first, in its fixed order.
const QList<std::pair<QString, QString>>& fenceAliases();

// The code coloured by the rules of `fenceLanguage(language)`: first all in
// the text colour, then each rule in order gives its matches its colour, a
// later rule winning where matches overlap. Rules whose pattern does not
// compile colour nothing. Code longer than maxColouredLength, and code of a
// language without rules ("txt", the empty tag), stays in the text colour.
AttributedText attributed(const QString& code, const QString& language);

} // namespace CodeHighlight
