// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminals/SequenceWatch.h"

namespace {

using Kind = SequenceWatch::Kind;

// What the watch reports for each byte of `bytes` (given in pieces, as the
// reads of a terminal cut them), with the byte's index; plain text and
// bytes inside a sequence are left out.
struct Seen
{
    size_t at;
    SequenceWatch::Event event;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> watch(const std::vector<std::string>& pieces, bool* idleAtEnd = nullptr)
{
    SequenceWatch w;
    std::vector<Seen> seen;
    size_t at = 0;
    for (const std::string& piece : pieces) {
        for (const char c : piece) {
            const SequenceWatch::Event e = w.next(static_cast<unsigned char>(c));
            if (!(e == SequenceWatch::Event{}))
                seen.push_back({at, e});
            ++at;
        }
    }
    if (idleAtEnd)
        *idleAtEnd = w.idle();
    return seen;
}

SequenceWatch::Event event(Kind kind)
{
    return {kind};
}

SequenceWatch::Event sgr(std::optional<bool> faint)
{
    SequenceWatch::Event e{Kind::Sgr};
    e.faint = faint;
    return e;
}

SequenceWatch::Event repeat(int count, bool ignored = false)
{
    SequenceWatch::Event e{Kind::Repeat};
    e.count = count;
    e.ignored = ignored;
    return e;
}

SequenceWatch::Event cursor(bool ignored)
{
    SequenceWatch::Event e{Kind::CursorMayMove};
    e.ignored = ignored;
    return e;
}

} // namespace

TEST(SequenceWatch, ReportsWhereSequencesBeginAndEndAndWhatTheyDo)
{
    const struct
    {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<Seen> expected;
    } cases[] = {
        {"plain text", {"hola\r\n"}, {}},
        {"faint on", {"a\x1b[2mb"}, {{1, event(Kind::Began)}, {4, sgr(true)}}},
        {"faint off by 22", {"\x1b[22m"}, {{0, event(Kind::Began)}, {4, sgr(false)}}},
        {"reset turns faint off", {"\x1b[m"}, {{0, event(Kind::Began)}, {2, sgr(false)}}},
        {"last word counts", {"\x1b[2;0;1;2m"}, {{0, event(Kind::Began)}, {9, sgr(true)}}},
        {"bold leaves faint alone", {"\x1b[1m"}, {{0, event(Kind::Began)}, {3, sgr(std::nullopt)}}},
        // 2 as the colour's argument is no attribute; with colons it is a sub-parameter.
        {"256-colour argument", {"\x1b[38;5;2m"}, {{0, event(Kind::Began)}, {8, sgr(std::nullopt)}}},
        {"true-colour arguments", {"\x1b[48;2;2;2;2m"}, {{0, event(Kind::Began)}, {12, sgr(std::nullopt)}}},
        {"colour with colons", {"\x1b[38:5:2m"}, {{0, event(Kind::Began)}, {8, sgr(std::nullopt)}}},
        {"split across reads", {"\x1b[", "2", "m"}, {{0, event(Kind::Began)}, {3, sgr(true)}}},
        {"erase scroll-back", {"\x1b[3J"}, {{0, event(Kind::Began)}, {3, event(Kind::EraseScrollback)}}},
        {"erase screen only", {"\x1b[2J"}, {{0, event(Kind::Began)}, {3, event(Kind::Ended)}}},
        {"private erase", {"\x1b[?3J"}, {{0, event(Kind::Began)}, {4, event(Kind::Ended)}}},
        {"repeat", {"x\x1b[5b"}, {{1, event(Kind::Began)}, {4, repeat(5)}}},
        {"repeat without count", {"x\x1b[b"}, {{1, event(Kind::Began)}, {3, repeat(-1)}}},
        {"private repeat", {"\x1b[>5b"}, {{0, event(Kind::Began)}, {4, repeat(-1, true)}}},
        {"DECRC",
         {"\x1b"
          "8"},
         {{0, event(Kind::Began)}, {1, cursor(false)}}},
        {"leaving the alternate screen", {"\x1b[?1049l"}, {{0, event(Kind::Began)}, {7, cursor(true)}}},
        {"SCORC", {"\x1b[u"}, {{0, event(Kind::Began)}, {2, cursor(false)}}},
        {"charset designation", {"\x1b(B"}, {{0, event(Kind::Began)}, {2, event(Kind::Ended)}}},
        {"title ended by BEL", {"\x1b]0;t\x07"}, {{0, event(Kind::Began)}, {5, event(Kind::Ended)}}},
        {"title cut short by CSI", {"\x1b]0;t\x1b[2m\x07"}, {{0, event(Kind::Began)}, {8, sgr(true)}}},
        {"title ended by ST", {"\x1b]0;t\x1b\\"}, {{0, event(Kind::Began)}, {6, event(Kind::Ended)}}},
        {"ST split across reads", {"\x1b]8;;x\x1b", "\\"}, {{0, event(Kind::Began)}, {7, event(Kind::Ended)}}},
        // An ESC inside a string followed by something else begins a sequence of its own.
        {"string cut by CSI", {"\x1bPq\x1b[2m"}, {{0, event(Kind::Began)}, {6, sgr(true)}}},
        {"ESC inside CSI starts over",
         {"\x1b[2\x1b[3J"},
         {{0, event(Kind::Began)}, {3, event(Kind::Began)}, {6, event(Kind::EraseScrollback)}}},
        {"control inside CSI", {"\x1b[2\rm"}, {{0, event(Kind::Began)}, {4, sgr(true)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Seen> seen = watch(c.pieces);
        // The cut is reported on the byte after the ESC: checked apart.
        std::vector<Seen> plain;
        for (Seen s : seen) {
            s.event.stringCut = false;
            if (s.event.kind != Kind::None)
                plain.push_back(s);
        }
        ASSERT_EQ(plain.size(), c.expected.size());
        for (size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(plain[k].at, c.expected[k].at) << "event " << k;
            EXPECT_TRUE(plain[k].event == c.expected[k].event) << "event " << k << " kind " << int(plain[k].event.kind);
        }
    }
}

TEST(SequenceWatch, SaysWhenAStringIsCutShortAndWhetherAReadEndsInsideASequence)
{
    bool idle = false;
    // The "[" after the ESC that was ending the string.
    const std::vector<Seen> seen = watch({"\x1bPq\x1b["}, &idle);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].event.stringCut);
    EXPECT_EQ(seen[1].at, 4u);
    EXPECT_EQ(seen[1].event.kind, Kind::None);
    EXPECT_FALSE(idle);

    for (const auto& [text, expectIdle] : std::vector<std::pair<std::string, bool>>{
             {"texto", true}, {"\x1b[2m", true}, {"\x1b[2", false}, {"\x1b]0;t", false}, {"\x1b]0;t\x1b", false}}) {
        SCOPED_TRACE(text);
        watch({text}, &idle);
        EXPECT_EQ(idle, expectIdle);
    }
}

TEST(SequenceWatch, PlainCsiReadAtOnceIsReadAsByteByByte)
{
    const std::string cases[] = {"[m",     "[0m",   "[1;31m", "[38;5;196m",    "[38;2;1;2;3m",
                                 "[;;m",   "[3J",   "[2K",    "[5D",           "[4h",
                                 "[4;20l", "[3b",   "[b",     "[99999999999m", "[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m",
                                 "[?25l",  "[1:2m", "[1$m",   "[1\x18m",       "[1"};
    for (const std::string& c : cases) {
        SequenceWatch bulk, bytes;
        bulk.next(0x1b);
        bytes.next(0x1b);
        SequenceWatch::Event fromBulk;
        const size_t n = bulk.plainCsi(reinterpret_cast<const unsigned char*>(c.data()), c.size(), fromBulk);
        SequenceWatch::Event fromBytes;
        for (size_t k = 0; k < (n > 0 ? n : c.size()); ++k)
            fromBytes = bytes.next(static_cast<unsigned char>(c[k]));
        const bool plain = c.find_first_of("?:$\x18") == std::string::npos && c.back() >= 0x40;
        ASSERT_EQ(n, plain ? c.size() : 0u) << c;
        if (!plain)
            continue;
        EXPECT_EQ(fromBulk, fromBytes) << c;
        EXPECT_EQ(bulk.idle(), bytes.idle()) << c;
        EXPECT_EQ(bulk.penFree(), bytes.penFree()) << c;
        EXPECT_TRUE(std::ranges::equal(bulk.sgrParams(), bytes.sgrParams())) << c;
        EXPECT_EQ(bulk.plainText(), bytes.plainText()) << c;
    }
}
