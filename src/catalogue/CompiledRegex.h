// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "base/Result.h"

// A span of a text in UTF-16 code units. A capture group that took no part
// in a match has location -1 and length 0.
struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// One match: ranges[0] is the whole match, ranges[i] capture group i.
struct RegexMatch
{
    QList<TextRange> ranges;

    TextRange range() const { return ranges.value(0); }
    friend bool operator==(const RegexMatch&, const RegexMatch&) = default;
};

// What one bounded match run collected.
struct SafeMatches
{
    QList<RegexMatch> matches; // in the order found
    bool timedOut = false;     // true only when the time budget stopped the search

    friend bool operator==(const SafeMatches&, const SafeMatches&) = default;
};

// A compiled ICU regular expression (the ICU dialect: the patterns the user
// types into the editor and the developer tools). The compiled form is
// immutable: every match run works on a private clone, so one CompiledRegex
// may be used from several threads at once.
class CompiledRegex
{
public:
    enum Option : unsigned {
        NoOption = 0,
        CaseInsensitive = 1u << 0,
        AllowCommentsAndWhitespace = 1u << 1,
        IgnoreMetacharacters = 1u << 2, // the pattern is a literal text
        DotMatchesLineSeparators = 1u << 3,
        AnchorsMatchLines = 1u << 4,
        UseUnixLineSeparators = 1u << 5,
        UseUnicodeWordBoundaries = 1u << 6,
    };

    // An invalid pattern gives a Spanish message naming the position.
    static Result<CompiledRegex> compile(const QString& pattern, unsigned options = NoOption);

    CompiledRegex(CompiledRegex&&) noexcept;
    CompiledRegex& operator=(CompiledRegex&&) noexcept;
    ~CompiledRegex();

    QString pattern() const { return m_pattern; }

    // Collects the matches in `range` of `in` (none: the whole text) until
    // `limit` matches were collected (tested after each one, so a limit of 0
    // or less still returns the first) or `budget` seconds have passed. The
    // deadline is tested at every match and at every progress report of the
    // engine, also inside one long match attempt, so a pattern with
    // catastrophic backtracking is cut off in time. Match positions are
    // positions in the whole text. A range outside the text is clipped to it;
    // an empty text or range gives no matches.
    SafeMatches safeMatches(const QString& in, std::optional<TextRange> range, int limit, double budget) const;

private:
    struct Compiled;
    CompiledRegex(QString pattern, std::unique_ptr<Compiled> compiled);

    QString m_pattern;
    std::unique_ptr<Compiled> m_compiled;
};
