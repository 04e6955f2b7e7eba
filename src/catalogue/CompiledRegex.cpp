// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/CompiledRegex.h"

#include <algorithm>
#include <chrono>

#include <unicode/uregex.h>
#include <unicode/utypes.h>

#include "base/L10n.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RegexCloser
{
    void operator()(URegularExpression* re) const { uregex_close(re); }
};
using RegexHandle = std::unique_ptr<URegularExpression, RegexCloser>;

const UChar* icuText(const QString& s)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar*>(s.utf16());
}

// State shared with the engine's callbacks during one run.
struct RunState
{
    Clock::time_point deadline;
    bool expired = false;
    unsigned progressCalls = 0;

    // Returns false (stop) once the deadline has passed.
    bool onReport()
    {
        if (Clock::now() > deadline) {
            expired = true;
            return false;
        }
        return true;
    }
};

// Called by the engine every few thousand steps inside one match attempt.
UBool U_CALLCONV onMatchSteps(const void* context, int32_t)
{
    return static_cast<RunState*>(const_cast<void*>(context))->onReport();
}

// Called before each match attempt at a new position. A search over a long
// text calls it very often; every 1024th call counts as a progress report,
// which keeps the clock reads rare and makes short searches report nothing.
UBool U_CALLCONV onFindProgress(const void* context, int64_t)
{
    auto* state = static_cast<RunState*>(const_cast<void*>(context));
    if ((++state->progressCalls & 1023u) != 0)
        return true;
    return state->onReport();
}

uint32_t icuFlags(unsigned options)
{
    uint32_t flags = 0;
    if (options & CompiledRegex::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & CompiledRegex::AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & CompiledRegex::IgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & CompiledRegex::DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & CompiledRegex::AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & CompiledRegex::UseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & CompiledRegex::UseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

} // namespace

struct CompiledRegex::Compiled
{
    RegexHandle re;
};

CompiledRegex::CompiledRegex(QString pattern, std::unique_ptr<Compiled> compiled)
    : m_pattern(std::move(pattern)), m_compiled(std::move(compiled))
{
}

CompiledRegex::CompiledRegex(CompiledRegex&&) noexcept = default;
CompiledRegex& CompiledRegex::operator=(CompiledRegex&&) noexcept = default;
CompiledRegex::~CompiledRegex() = default;

Result<CompiledRegex> CompiledRegex::compile(const QString& pattern, unsigned options)
{
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    RegexHandle re(uregex_open(icuText(pattern), int32_t(pattern.size()), icuFlags(options), &where, &status));
    if (U_FAILURE(status) || !re) {
        const int position = where.offset >= 0 ? where.offset + 1 : 0;
        return Error{tr_("La expresión regular no es válida (%1, posición %2).")
                         .arg(QString::fromLatin1(u_errorName(status)))
                         .arg(position)};
    }
    auto compiled = std::make_unique<Compiled>();
    compiled->re = std::move(re);
    return CompiledRegex(pattern, std::move(compiled));
}

SafeMatches CompiledRegex::safeMatches(const QString& in, std::optional<TextRange> range, int limit,
                                       double budget) const
{
    SafeMatches result;
    RunState state;
    // A budget beyond any run (up to infinity) is held to 30 years, which the
    // clock's integer nanoseconds can still add; none (or NaN) is zero.
    constexpr double longestBudget = 30.0 * 365 * 24 * 3600;
    const double seconds = budget > 0 ? std::min(budget, longestBudget) : 0.0;
    state.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

    const qsizetype textLength = in.size();
    qsizetype start = 0, end = textLength;
    if (range) {
        start = qBound<qsizetype>(0, range->location, textLength);
        end = qBound<qsizetype>(start, range->location + qMax<qsizetype>(0, range->length), textLength);
    }
    // An empty text or range has nothing to search, also for a pattern
    // that would match the empty text.
    if (start == end)
        return result;
    if (textLength > INT32_MAX)
        return result; // beyond what the engine can address

    UErrorCode status = U_ZERO_ERROR;
    RegexHandle re(uregex_clone(m_compiled->re.get(), &status));
    if (U_FAILURE(status) || !re)
        return result;
    uregex_setText(re.get(), icuText(in), int32_t(textLength), &status);
    // The engine's default backtracking stack (8 MB) gives up on a plain
    // "\w+" over a line of a few hundred thousand characters; the time budget
    // is what bounds a run, the larger stack only bounds its memory.
    uregex_setStackLimit(re.get(), 128 * 1024 * 1024, &status);
    uregex_setMatchCallback(re.get(), onMatchSteps, &state, &status);
    uregex_setFindProgressCallback(re.get(), onFindProgress, &state, &status);
    // Last: changing the stack limit resets the matcher, region included.
    uregex_setRegion64(re.get(), start, end, &status);
    if (U_FAILURE(status))
        return result;
    const int32_t groups = uregex_groupCount(re.get(), &status);
    if (U_FAILURE(status))
        return result;

    for (;;) {
        status = U_ZERO_ERROR;
        const bool found = uregex_findNext(re.get(), &status);
        if (state.expired) {
            result.timedOut = true;
            break;
        }
        // Any other failure (the engine's backtracking stack ran out) ends
        // the search with what was found so far.
        if (U_FAILURE(status) || !found)
            break;
        if (Clock::now() > state.deadline) {
            result.timedOut = true;
            break;
        }
        RegexMatch match;
        match.ranges.reserve(groups + 1);
        for (int32_t g = 0; g <= groups; ++g) {
            const int64_t s = uregex_start64(re.get(), g, &status);
            const int64_t e = uregex_end64(re.get(), g, &status);
            if (U_FAILURE(status) || s < 0)
                match.ranges.append({-1, 0});
            else
                match.ranges.append({qsizetype(s), qsizetype(e - s)});
            status = U_ZERO_ERROR;
        }
        result.matches.append(std::move(match));
        if (result.matches.size() >= limit)
            break;
    }
    return result;
}
