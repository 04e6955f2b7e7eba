// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "message/CodeHighlight.h"
#include "message/ColourCache.h"

using namespace Qt::StringLiterals;

namespace {

QString code(int n)
{
    QString out;
    for (int i = 0; i < 40; ++i)
        out += u"int f%1_%2(int x) { return x + %2; } // %1\n"_s.arg(n).arg(i);
    return out;
}

} // namespace

// A block is coloured once and then comes from the cache, the same as a
// fresh colouring; the language is part of what is cached.
TEST(ColourCache, ColoursEachBlockOnce)
{
    ColourCache cache;
    const auto first = cache.coloured(code(1), u"cpp"_s);
    EXPECT_EQ(*first, CodeHighlight::attributed(code(1), u"cpp"_s));
    EXPECT_EQ(cache.colourings(), 1u);
    EXPECT_EQ(cache.coloured(code(1), u"cpp"_s).get(), first.get());
    EXPECT_EQ(cache.find(code(1), u"cpp"_s).get(), first.get());
    EXPECT_EQ(cache.colourings(), 1u);
    EXPECT_EQ(cache.find(code(1), u"txt"_s), nullptr);
    EXPECT_EQ(*cache.coloured(code(1), u"txt"_s), CodeHighlight::attributed(code(1), u"txt"_s));
    EXPECT_EQ(cache.colourings(), 2u);
}

// Over its budget the cache lets the least recently used blocks go, and a
// block larger than the whole budget is coloured but never kept.
TEST(ColourCache, StaysWithinItsBudget)
{
    ColourCache probe;
    probe.coloured(code(0), u"cpp"_s);
    const qint64 one = probe.bytes();
    ASSERT_GT(one, 0);

    ColourCache cache(one * 3 + one / 2);
    cache.coloured(code(0), u"cpp"_s);
    cache.coloured(code(1), u"cpp"_s);
    cache.coloured(code(2), u"cpp"_s);
    // Block 0 is used again: block 1 is now the oldest.
    cache.coloured(code(0), u"cpp"_s);
    cache.coloured(code(3), u"cpp"_s);
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_EQ(cache.size(), 3);
    EXPECT_NE(cache.find(code(0), u"cpp"_s), nullptr);
    EXPECT_EQ(cache.find(code(1), u"cpp"_s), nullptr);
    EXPECT_NE(cache.find(code(3), u"cpp"_s), nullptr);

    ColourCache tiny(16);
    const auto big = tiny.coloured(code(5), u"cpp"_s);
    EXPECT_FALSE(big->runs.isEmpty());
    EXPECT_EQ(tiny.size(), 0);
    EXPECT_EQ(tiny.bytes(), 0);
}
