// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The ordered regular-expression rules that colour source text. One keyword
// list serves every language; the rules of a language differ only in which
// of the tag, object-key and comment rules it gets. Consumers apply the rules
// in order, a later match overwriting the colour of an earlier one (see
// SyntaxColouring), so strings win over keywords and numbers inside them,
// object keys over strings, and comments over everything before them.
namespace Syntax {

// The palette colour a rule's matches take. The core names the colour; the
// views resolve it to the palette's current light or dark value.
enum class Colour {
    keyword,
    string,
    number,
    comment,
    tag,
};

// The regular-expression options of a rule.
enum class Options {
    none,
    anchorsMatchLines, // "^" and "$" match at the start and end of every line
};

// One rule: a pattern in ICU syntax, the colour of its matches, its options.
struct Rule
{
    QString pattern;
    Colour colour = Colour::keyword;
    Options options = Options::none;
    friend bool operator==(const Rule&, const Rule&) = default;
};

// The 81 words shared by all languages, in order.
const QStringList& keywords();

// The rules of a language id (compared exactly), in the order they apply;
// empty for "txt" and for the empty text. Raw fence tags of message code
// blocks ("yaml", "svg", "vue", "plist") select rules too. A new list on
// every call.
QList<Rule> rules(const QString& language);

} // namespace Syntax
