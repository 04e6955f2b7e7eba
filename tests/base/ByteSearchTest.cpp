// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/ByteSearch.h"

namespace {

std::string randomText(std::mt19937& rng, size_t size)
{
    // Few letters, so that needles match often and partly, at every offset
    // of a block of sixteen.
    static const char letters[] = "\"\\uat :e";
    std::string s(size, ' ');
    for (char& c : s)
        c = letters[rng() % (sizeof letters - 1)];
    return s;
}

} // namespace

TEST(ByteSearchTest, FindsWhatStringViewFinds)
{
    std::mt19937 rng(7);
    const std::string_view needles[] = {"\"", "\\u", "\"u\"", "\"type\":\"", "ta", " \"a :", "\"e\"u\"at\"e\"u\""};
    for (int round = 0; round < 4000; ++round) {
        const std::string text = randomText(rng, rng() % 90);
        for (std::string_view needle : needles) {
            SCOPED_TRACE(text + " / " + std::string(needle));
            const size_t at = std::string_view(text).find(needle);
            const char* hit = ByteSearch::find(text.data(), text.size(), needle);
            EXPECT_EQ(hit ? size_t(hit - text.data()) : std::string_view::npos, at);
            EXPECT_EQ(ByteSearch::contains(text.data(), text.size(), needle), at != std::string_view::npos);
        }
        const std::string_view t(text);
        const auto has = [&](std::string_view n) { return t.find(n) != std::string_view::npos; };
        EXPECT_EQ(ByteSearch::containsAny(text.data(), text.size(), {needles[2], needles[3]}),
                  has(needles[2]) || has(needles[3]));
        EXPECT_EQ(ByteSearch::containsAny(text.data(), text.size(), {needles[6], needles[5], needles[1]}),
                  has(needles[6]) || has(needles[5]) || has(needles[1]));
    }
}

TEST(ByteSearchTest, EdgesOfTheText)
{
    const std::string text = std::string(40, 'x') + "\"message\"";
    EXPECT_EQ(ByteSearch::find(text.data(), text.size(), "\"message\""), text.data() + 40);
    EXPECT_EQ(ByteSearch::find(text.data(), text.size() - 1, "\"message\""), nullptr);
    EXPECT_EQ(ByteSearch::find(text.data(), text.size(), ""), text.data());
    EXPECT_EQ(ByteSearch::find(text.data(), 3, "\"message\""), nullptr);
    EXPECT_TRUE(ByteSearch::containsAny(text.data(), text.size(), {"\"session_meta\"", "\"message\""}));
    EXPECT_FALSE(ByteSearch::containsAny(text.data(), text.size() - 1, {"\"session_meta\"", "\"message\""}));
    EXPECT_FALSE(ByteSearch::containsAny(text.data(), 0, {"\"session_meta\"", "\"message\"", "\\u"}));
}
