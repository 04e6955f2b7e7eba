// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "catalogue/CompiledRegex.h"

namespace {

CompiledRegex compiled(const char* pattern, unsigned options = CompiledRegex::NoOption)
{
    Result<CompiledRegex> r = CompiledRegex::compile(QString::fromUtf8(pattern), options);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().toStdString());
    return std::move(r).value();
}

QList<TextRange> wholeRanges(const SafeMatches& m)
{
    QList<TextRange> out;
    for (const RegexMatch& match : m.matches)
        out.append(match.range());
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(SafeMatches, CatastrophicBacktrackingIsCutOff)
{
    const CompiledRegex re = compiled("(a+)+$");
    const QString text = QString(40, u'a') + u'b';
    const auto start = std::chrono::steady_clock::now();
    const SafeMatches m = re.safeMatches(text, std::nullopt, 5000, 0.4);
    EXPECT_TRUE(m.timedOut);
    EXPECT_TRUE(m.matches.isEmpty());
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST(SafeMatches, HostilePatternInsideALongTextIsCutOff)
{
    // The same kind of pattern over a long text, with a limit that is never
    // reached.
    const CompiledRegex re = compiled("(x+x+)+y");
    const QString text = QString(200000, u'x');
    const auto start = std::chrono::steady_clock::now();
    const SafeMatches m = re.safeMatches(text, std::nullopt, 10, 0.2);
    EXPECT_TRUE(m.timedOut);
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST(SafeMatches, OrdinarySearches)
{
    const QString mails = QStringLiteral("escribe a ana@example.com o a luis@mail.org hoy");
    const SafeMatches both = compiled("\\b\\w+@\\w+\\.\\w+\\b").safeMatches(mails, std::nullopt, 3000, 0.6);
    EXPECT_FALSE(both.timedOut);
    EXPECT_EQ(wholeRanges(both), (QList<TextRange>{{10, 15}, {30, 13}}));

    const QString digits = QStringLiteral("0 1 2 3 4 5 6 7 8 9");
    const CompiledRegex digit = compiled("\\d");
    struct Case
    {
        int limit;
        qsizetype count;
    } limits[] = {{3, 3}, {0, 1}, {-5, 1}, {10, 10}, {100, 10}};
    for (const Case& c : limits) {
        const SafeMatches m = digit.safeMatches(digits, std::nullopt, c.limit, 0.6);
        EXPECT_FALSE(m.timedOut) << c.limit;
        ASSERT_EQ(m.matches.size(), c.count) << c.limit;
        EXPECT_EQ(m.matches.front().range(), (TextRange{0, 1}));
        EXPECT_EQ(m.matches.back().range(), (TextRange{2 * (c.count - 1), 1}));
    }

    EXPECT_EQ(digit.safeMatches(QString(), std::nullopt, 10, 0.6), SafeMatches{});
    EXPECT_EQ(digit.safeMatches(digits, TextRange{4, 0}, 10, 0.6), SafeMatches{});
    // Also for a pattern that matches the empty text: nothing to search.
    const CompiledRegex anything = compiled("x*");
    EXPECT_EQ(anything.safeMatches(QString(), std::nullopt, 10, 0.6), SafeMatches{});
    EXPECT_EQ(anything.safeMatches(digits, TextRange{4, 0}, 10, 0.6), SafeMatches{});
    EXPECT_EQ(anything.safeMatches(digits, TextRange{100, 5}, 10, 0.6), SafeMatches{});
}

TEST(SafeMatches, ZeroBudget)
{
    const SafeMatches hit = compiled("b").safeMatches(QStringLiteral("abc"), std::nullopt, 10, 0);
    EXPECT_TRUE(hit.timedOut);
    EXPECT_TRUE(hit.matches.isEmpty());
    // No limit in time at all, or nonsense, is no overflow of the clock.
    const CompiledRegex b = compiled("b");
    for (const double budget : {std::numeric_limits<double>::infinity(), 1e300}) {
        const SafeMatches unbounded = b.safeMatches(QStringLiteral("abcb"), std::nullopt, 10, budget);
        EXPECT_FALSE(unbounded.timedOut) << budget;
        EXPECT_EQ(unbounded.matches.size(), 2) << budget;
    }
    for (const double budget : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const SafeMatches none = b.safeMatches(QStringLiteral("abcb"), std::nullopt, 10, budget);
        EXPECT_TRUE(none.timedOut) << budget;
        EXPECT_TRUE(none.matches.isEmpty()) << budget;
    }
    // No match, no report of the engine: nothing timed out.
    const SafeMatches miss = compiled("z").safeMatches(QStringLiteral("abc"), std::nullopt, 10, 0);
    EXPECT_FALSE(miss.timedOut);
    EXPECT_TRUE(miss.matches.isEmpty());
}

TEST(SafeMatches, RangesAreWholeTextUtf16Positions)
{
    const QString text = QStringLiteral("ab 😀cd ab ab");
    const CompiledRegex ab = compiled("ab");
    // The emoji is two UTF-16 code units.
    EXPECT_EQ(wholeRanges(ab.safeMatches(text, std::nullopt, 10, 0.6)), (QList<TextRange>{{0, 2}, {8, 2}, {11, 2}}));
    EXPECT_EQ(wholeRanges(ab.safeMatches(text, TextRange{1, 10}, 10, 0.6)), (QList<TextRange>{{8, 2}}));
    // The range bounds anchor like the text's ends.
    EXPECT_EQ(wholeRanges(compiled("^ab").safeMatches(text, TextRange{8, 5}, 10, 0.6)), (QList<TextRange>{{8, 2}}));
    // A range beyond the text is clipped.
    EXPECT_EQ(wholeRanges(ab.safeMatches(text, TextRange{10, 1000}, 10, 0.6)), (QList<TextRange>{{11, 2}}));

    const SafeMatches groups = compiled("(😀)(x)?(c)").safeMatches(text, std::nullopt, 10, 0.6);
    ASSERT_EQ(groups.matches.size(), 1);
    EXPECT_EQ(groups.matches[0].ranges, (QList<TextRange>{{3, 3}, {3, 2}, {-1, 0}, {5, 1}}));
}

TEST(SafeMatches, OptionsAndLongLines)
{
    const SafeMatches ci = compiled("hola", CompiledRegex::CaseInsensitive)
                               .safeMatches(QStringLiteral("HOLA hola"), std::nullopt, 10, 0.6);
    EXPECT_EQ(ci.matches.size(), 2);
    const SafeMatches lines =
        compiled("^x$", CompiledRegex::AnchorsMatchLines).safeMatches(QStringLiteral("x\ny\nx"), std::nullopt, 10, 0.6);
    EXPECT_EQ(lines.matches.size(), 2);
    const SafeMatches literal = compiled("a.b", CompiledRegex::IgnoreMetacharacters)
                                    .safeMatches(QStringLiteral("axb a.b"), std::nullopt, 10, 0.6);
    EXPECT_EQ(wholeRanges(literal), (QList<TextRange>{{4, 3}}));

    // A word over a very long line is one ordinary match, not an engine failure.
    const QString longWord = QString(1000000, u'a') + QLatin1String("@b");
    const SafeMatches word = compiled("\\w+@\\w+").safeMatches(longWord, std::nullopt, 10, 30);
    EXPECT_FALSE(word.timedOut);
    EXPECT_EQ(wholeRanges(word), (QList<TextRange>{{0, 1000002}}));
}

TEST(SafeMatches, InvalidPatternIsAnError)
{
    const Result<CompiledRegex> bad = CompiledRegex::compile(QStringLiteral("(abc"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().startsWith(QStringLiteral("La expresión regular no es válida")))
        << bad.error().toStdString();
}

TEST(SafeMatches, OneCompiledPatternOnSeveralThreads)
{
    const CompiledRegex re = compiled("\\d+");
    const QString text = QStringLiteral("1 22 333 4444");
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (re.safeMatches(text, std::nullopt, 100, 5).matches.size() == 4)
                    ++good;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), 8 * 200);
}
