// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stop_token>

#include <QList>
#include <QRegularExpression>
#include <QString>

#include "workspace/Syntax.h"

// Applies syntax rules to a text: the colour runs a view paints. The rules'
// patterns are the program's own, written in ICU syntax; they run on Qt's
// engine (PCRE2, JIT-compiled) after a rewrite of the few constructs whose
// meaning differs between the two engines, so that both find the same
// matches:
//   - \w and \W use ICU's word characters (letters and other alphabetic
//     characters, marks, decimal digits, connector punctuation, ZWNJ and
//     ZWJ); \b and \B, as in ICU, look through combining and format
//     characters (up to four in a row; a longer run of them is where the
//     two engines may still disagree);
//   - \s and \S use ICU's white space (the Unicode White_Space property:
//     tab, LF, VT, FF, CR, NEL and the Unicode separators);
//   - \d is a Unicode decimal digit;
//   - ".", "^" and "$" treat every line terminator ICU knows (LF, VT, FF,
//     CR, CR LF, NEL, LS, PS) as the end of a line.
namespace SyntaxColouring {

// A run of UTF-16 code units of one colour.
struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
    Syntax::Colour colour = Syntax::Colour::keyword;
    friend bool operator==(const Span&, const Span&) = default;
};

// The pattern rewritten for Qt's engine (see above).
QString enginePattern(const QString& icuPattern);

// The rule compiled for Qt's engine with its options; none when it does not
// compile (such a rule colours nothing).
std::optional<QRegularExpression> compile(const Syntax::Rule& rule);

// Applies every rule in order over the whole text; a later match overwrites
// the colour of an earlier one. The result is the coloured runs, in text
// order, without overlaps; adjacent runs of one colour are joined. Text
// outside every run keeps the base colour.
QList<Span> spans(const QString& text, const QList<Syntax::Rule>& rules);

// The same, giving up as soon as `stop` is requested (tested before every
// rule and after every match); a stopped run returns no runs.
QList<Span> spans(const QString& text, const QList<Syntax::Rule>& rules, std::stop_token stop);

} // namespace SyntaxColouring
