// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "catalogue/CompiledRegex.h"

// One listed match of the regular-expression tester.
struct ListedMatch
{
    QString text;         // the whole match
    qsizetype line = 1;   // 1-based line of the match start
    qsizetype column = 1; // 1-based column, in UTF-16 code units
    QStringList groups;   // the groups that took part, in group order
    TextRange range;      // where the whole match lies in the text, for its mark

    friend bool operator==(const ListedMatch&, const ListedMatch&) = default;
};

// What the tester shows for a pattern, a text and its two options.
struct RegexRun
{
    bool hasExpression = false; // a non-empty pattern that compiled
    bool invalid = false;       // a non-empty pattern that did not compile
    bool timedOut = false;      // the time budget stopped the search
    QList<ListedMatch> matches; // at most the match limit, in text order

    // The non-empty matches of this one run, for the text box to mark: the
    // list, the count, the warning and the marks all come from one run.
    QList<TextRange> marks() const;

    friend bool operator==(const RegexRun&, const RegexRun&) = default;
};

// The live regular-expression tester. Patterns are the user's, so every run
// goes through the catalogue's bounded ICU matcher: at most `kMatchLimit`
// matches and `kBudgetSeconds` of matching.
namespace RegexTester {

inline constexpr int kMatchLimit = 500;
inline constexpr double kBudgetSeconds = 0.6;

// The tool's first pattern and sample text.
QString initialPattern();
QString initialText();

// Compiles `pattern` (ignoreCase: case-insensitive; multiline: ^ and $ at
// every line) and lists its matches in `text`.
RegexRun run(const QString& pattern, const QString& text, bool ignoreCase, bool multiline);

// The two error lines: a pattern that does not compile, a run cut by the
// time budget.
QString invalidText();
QString timedOutText();

// The list row texts: "<i>.", the groups as "$1=a  $2=b", "L<line>:C<column>"
// and the count "<n> coincidencias".
QString groupsText(const ListedMatch& match);
QString positionText(const ListedMatch& match);
QString countText(qsizetype count);

} // namespace RegexTester
