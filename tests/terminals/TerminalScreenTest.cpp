// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "terminals/TerminalScreen.h"

namespace {

using Screen = TerminalScreen;

// Takes the length from the string, so a test can pass output of any size in one read. Tests that
// care where a read ends skip this helper and call s.feed with their own pointer and length.
void feed(Screen& s, const std::string& bytes)
{
    s.feed(bytes.data(), bytes.size());
}

} // namespace

// Prints one letter after each pen change, so every assertion can look at one column: a, b, B, R,
// T and V land in columns 0 to 5.
TEST(TerminalScreen, GlyphsAndPenReachTheCells)
{
    Screen s(5, 20);
    // Only B is followed by a reset before the next letter. From R on the attributes pile up: T
    // keeps the foreground of R and adds a background, and V adds reverse on top of both.
    feed(s, "ab\x1b[1;3;4mB\x1b[0m\x1b[38;5;196mR\x1b[48;2;1;2;3mT\x1b[7mV\x1b[0m");
    EXPECT_EQ(s.rowText(0), QStringLiteral("abBRTV"));
    EXPECT_EQ(s.line(0).cells[2].attrs, Screen::Bold | Screen::Italic | Screen::Underline);
    // A colour is one number: a tag that says which kind it is, combined with the palette index or
    // with the red, green and blue bytes. 48;2;1;2;3 therefore becomes kRgb | 0x010203.
    EXPECT_EQ(s.line(0).cells[3].fg, Screen::kIndexed | 196u);
    EXPECT_EQ(s.line(0).cells[4].bg, Screen::kRgb | 0x010203u);
    EXPECT_TRUE(s.line(0).cells[5].attrs & Screen::Reverse);
    // Text printed with the default pen stores 0 as its foreground, so no palette or RGB tag is
    // set.
    EXPECT_EQ(s.line(0).cells[0].fg, 0u);
    EXPECT_EQ(s.cursor().col, 6);
}

// The four glyphs take columns 0-1, 2, 3 and 4-5. The accent after e takes no column of its own
// but still has to come back in rowText.
TEST(TerminalScreen, WideCharactersAndCombiningMarksTakeTheirCells)
{
    Screen s(3, 10);
    feed(s, "\xe4\xb8\xad"
            "x"
            "e\xcc\x81"
            "\xf0\x9f\x98\x80");
    const auto& cells = s.line(0).cells;
    EXPECT_EQ(cells[0].width, 2);
    // The right half of a wide character is a cell of width 0. Code that walks the cells must skip
    // it or it counts the glyph twice.
    EXPECT_EQ(cells[1].width, 0);
    EXPECT_EQ(cells[2].ch, U'x');
    EXPECT_EQ(s.rowText(0), QString::fromUtf8("\xe4\xb8\xad"
                                              "x"
                                              "e\xcc\x81"
                                              "\xf0\x9f\x98\x80"));
    // Overwriting the right half of the wide character blanks its left half.
    feed(s, "\x1b[1;2HZ");
    // The escape is 1-based, so 1;2H is cell 1, the right half. Cell 0 must not keep a two-column
    // glyph with only one column left, hence ch 0.
    EXPECT_EQ(s.line(0).cells[0].ch, 0u);
    EXPECT_EQ(s.line(0).cells[1].ch, U'Z');
}

TEST(TerminalScreen, RecentEmojiTakeTwoColumnsAsTheToolsCountThem)
{
    // 🟢 and 🧠 (Unicode 12 and 10) and 🫨 (15) beside older ones, also
    // repeated, cut between reads, after a combining mark and in a title.
    const std::string text = "\xf0\x9f\x9f\xa2x\xf0\x9f\xa7\xa0y\xf0\x9f\x98\x80z\xf0\x9f\xab\xa8\x1b[2b|";
    // Both ends are included: at cut 0 the first read is empty, at text.size() the second one is,
    // so an empty read must be harmless too.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        Screen s(2, 20);
        s.feed(text.data(), cut);
        s.feed(text.data() + cut, text.size() - cut);
        const auto& cells = s.line(0).cells;
        // One entry per column, with 0 for the right half of a wide character. The repeat sequence
        // asks for two more copies of the last emoji, which makes three in columns 9 to 14 and
        // leaves column 15 for the bar.
        const char32_t expected[] = {
            U'\U0001F7E2', 0, U'x', U'\U0001F9E0', 0, U'y', U'\U0001F600', 0, U'z', U'\U0001FAE8', 0, U'\U0001FAE8', 0,
            U'\U0001FAE8', 0, U'|'};
        for (size_t c = 0; c < std::size(expected); ++c) {
            EXPECT_EQ(cells[c].ch, expected[c]) << "col " << c;
            // The width follows from the expected character: 0 for a right half, 1 for ASCII, 2
            // for the emoji.
            EXPECT_EQ(cells[c].width, expected[c] == 0 ? 0 : (expected[c] < 0x80 ? 1 : 2)) << "col " << c;
        }
        // Four single emoji at two columns, three letters, two repeated emoji and the bar: 8 + 3 +
        // 4 + 1 = 16.
        EXPECT_EQ(s.cursor().col, 16);
    }
    Screen s(2, 20);
    QString title;
    s.setTitleChanged([&](const QString& t) { title = t; });
    // The title ends at the BEL, so the screen text starts with the four bytes f0 bf bf bd, which
    // decode to U+3FFFD.
    feed(s, "\x1b]0;\xf0\x9f\xa7\xa0 pensando\x07\xf0\xbf\xbf\xbd\xf0\x9f\xa7\xa0");
    EXPECT_EQ(title, QString::fromUtf8("\xf0\x9f\xa7\xa0 pensando"));
    EXPECT_EQ(s.line(0).cells[0].ch, U'\U0003FFFD');
    // The emoji stands in cell 2 because U+3FFFD, though no emoji, also takes two columns.
    EXPECT_EQ(s.line(0).cells[2].ch, U'\U0001F9E0');
}

// The third constructor argument is the most lines the scroll-back may hold, here 4, fewer than
// the test pushes out, so the dropping of old lines is covered as well.
TEST(TerminalScreen, FullScreenScrollFeedsTheScrollbackInOrder)
{
    Screen s(3, 10, 4);
    for (int i = 0; i < 8; ++i)
        feed(s, "line" + std::to_string(i) + "\r\n");
    // Eight lines and the empty one under the cursor: six left the screen,
    // the last four of them are kept.
    EXPECT_EQ(s.scrolledOut(), 6);
    // A fatal assertion, because the loop below indexes the scroll-back up to this size.
    ASSERT_EQ(s.scrollbackSize(), 4);
    // Index 0 is the oldest line kept. line0 and line1 fell off the front, so index i holds line i
    // + 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Screen::text(s.scrollbackLine(i)), QStringLiteral("line%1").arg(i + 2));
    EXPECT_EQ(s.rowText(0), QStringLiteral("line6"));
    EXPECT_EQ(s.rowText(1), QStringLiteral("line7"));
    EXPECT_EQ(s.rowText(2), QString());
    // What `clear` sends: home, erase the screen, erase the scroll-back.
    feed(s, "\x1b[H\x1b[2J\x1b[?3J");
    // The erase of the scroll-back sent here carries the private marker '?', and that form leaves
    // the four lines alone. Erasing the screen with 2J adds no lines to them either. Only the
    // plain 3J below empties the scroll-back.
    EXPECT_EQ(s.scrollbackSize(), 4);
    feed(s, "\x1b[3J");
    EXPECT_EQ(s.scrollbackSize(), 0);
    EXPECT_EQ(s.rowText(0), QString());
}

// A line in the scroll-back holds just the cells up to its last used one, so its cell count tells
// where the screen found the end. The test notes the expected count for each line as it prints it.
TEST(TerminalScreen, ScrolledLinesKeepTheirCellsUpToTheLastUsedOne)
{
    // Lines of every length from empty to full, some ending in blanks on a
    // coloured background (used cells) or with a character far right.
    Screen s(2, 13, 100);
    std::vector<int> used;
    for (int n = 0; n <= 13; ++n) {
        // With n = 13 the line is exactly full. The cursor then waits at the edge, and the
        // carriage return must cancel that wait, or an extra line would upset the counts.
        feed(s, std::string(size_t(n), 'x') + "\r\n");
        used.push_back(n);
        // Below 2 there is no room for the two coloured blanks, and at 13 the z would go to column
        // 14, past the edge.
        if (n >= 2 && n < 13) {
            // The pen is reset before the line break so that just the two blanks carry the colour:
            // n - 2 letters and 2 blanks make n used cells.
            feed(s, std::string(size_t(n - 2), 'y') + "\x1b[44m  \x1b[0m\r\n");
            used.push_back(n);
            // The column in the escape is 1-based, so z lands in cell n and the line has n + 1
            // used cells, the gap before it included.
            feed(s, "\x1b[" + std::to_string(n + 1) + "Gz\r\n");
            used.push_back(n + 1);
        }
    }
    // The screen has two rows: the last line printed and the empty one under the cursor. All
    // earlier lines are in the scroll-back, which is why exactly one is missing. The limit of 100
    // is never reached.
    ASSERT_EQ(s.scrollbackSize(), int(used.size()) - 1);
    for (int i = 0; i < s.scrollbackSize(); ++i)
        EXPECT_EQ(int(s.scrollbackLine(i).cells.size()), used[size_t(i)]) << "line " << i;
}

// A region limits what a line feed or reverse index moves: B drops out at its top, C and D move
// up, and A and E outside it stay.
TEST(TerminalScreen, ScrollRegionsMoveOnlyTheirLines)
{
    Screen s(5, 10);
    feed(s, "A\r\nB\r\nC\r\nD\r\nE");
    feed(s, "\x1b[2;4r\x1b[4;1H\n"); // region rows 2-4, line feed at its bottom
    EXPECT_EQ(s.rowText(0), QStringLiteral("A"));
    EXPECT_EQ(s.rowText(1), QStringLiteral("C"));
    EXPECT_EQ(s.rowText(2), QStringLiteral("D"));
    EXPECT_EQ(s.rowText(3), QString());
    EXPECT_EQ(s.rowText(4), QStringLiteral("E"));
    // B left the region, not the top of the screen, so it must not turn up in the scroll-back.
    EXPECT_EQ(s.scrollbackSize(), 0);
    // The reverse move puts a blank line at the region's top and pushes C back down to row 2. B
    // does not return.
    feed(s, "\x1b[2;1H\x1bM"); // reverse index at the region's top
    EXPECT_EQ(s.rowText(1), QString());
    EXPECT_EQ(s.rowText(2), QStringLiteral("C"));
    // Insert and delete of characters move part of a line.
    feed(s, "\x1b[r\x1b[1;1Hxyz\x1b[1;2H\x1b[2@");
    // The region is reset first. Inserting two blanks at the second column shifts y and z right by
    // two.
    EXPECT_EQ(s.rowText(0), QStringLiteral("x  yz"));
    // Three cells go from the second column on, the two blanks and y, so z closes up to x.
    feed(s, "\x1b[1;2H\x1b[3P");
    EXPECT_EQ(s.rowText(0), QStringLiteral("xz"));
}

// The erase runs from the third column to the end of the line, so cells 2 to 5 take the pen's
// background and cells 0 and 1 keep theirs.
TEST(TerminalScreen, EraseUsesTheBackgroundOfThePen)
{
    Screen s(2, 6);
    feed(s, "abcdef\x1b[1;3H\x1b[44m\x1b[K");
    // rowText leaves out the blanks at the end even when they have a coloured background, unlike
    // the cell count of a scrolled line, which includes them.
    EXPECT_EQ(s.rowText(0), QStringLiteral("ab"));
    // SGR 44 is palette colour 4: the background codes start at 40.
    EXPECT_EQ(s.line(0).cells[4].bg, Screen::kIndexed | 4u);
    EXPECT_EQ(s.line(0).cells[1].bg, 0u);
}

// Mode 1049 switches to the other screen and saves the cursor. Switching back must restore the
// text and the cursor exactly as they were.
TEST(TerminalScreen, AlternateScreenLeavesTheMainScreenAndScrollbackAlone)
{
    Screen s(3, 10);
    feed(s, "main1\r\nmain2");
    feed(s, "\x1b[?1049h");
    EXPECT_TRUE(s.altScreen());
    EXPECT_EQ(s.rowText(0), QString());
    // The escape ends at H, so the text is alt and the digits 1 to 4. Five lines on three rows
    // scroll twice, and neither line may reach the scroll-back.
    feed(s, "\x1b[Halt\r\n1\r\n2\r\n3\r\n4");
    EXPECT_EQ(s.scrollbackSize(), 0);
    feed(s, "\x1b[?1049l");
    EXPECT_FALSE(s.altScreen());
    EXPECT_EQ(s.rowText(0), QStringLiteral("main1"));
    EXPECT_EQ(s.rowText(1), QStringLiteral("main2"));
    // Back where main2 ended, row 1 and column 5, whatever the cursor did on the alternate screen.
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, 5);
}

// Follows five one-letter lines through a shrink and two growths. What decides each time is where
// the cursor is: its line must stay visible, and only a cursor on the bottom row makes a growth
// take lines back from the scroll-back.
TEST(TerminalScreen, ShrinkingKeepsTheCursorLineInViewAndGrowingAddsRoom)
{
    Screen s(5, 10);
    feed(s, "a\r\nb\r\nc\r\nd\r\ne");
    s.resize(2, 4);
    EXPECT_EQ(s.rows(), 2);
    EXPECT_EQ(s.cols(), 4);
    // Two rows remain and the cursor is on e, so a, b and c go up into the scroll-back and d and e
    // stay.
    EXPECT_EQ(s.rowText(0), QStringLiteral("d"));
    EXPECT_EQ(s.rowText(1), QStringLiteral("e"));
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.scrollbackSize(), 3);
    // Growing with the cursor on the bottom line brings lines back.
    s.resize(4, 12);
    // Two new rows bring back the two newest lines, b and c, above d and e. Only a stays in the
    // scroll-back.
    EXPECT_EQ(s.rowText(0), QStringLiteral("b"));
    EXPECT_EQ(s.rowText(3), QStringLiteral("e"));
    EXPECT_EQ(s.cursor().row, 3);
    EXPECT_EQ(s.scrollbackSize(), 1);
    // Lines that come back are taken off this count too: 3 went out, 2 returned.
    EXPECT_EQ(s.scrolledOut(), 1);
    feed(s, "\x1b[1;1H");
    s.resize(6, 12); // the cursor is not at the bottom: room below
    EXPECT_EQ(s.rowText(0), QStringLiteral("b"));
    // The new rows are blank and stand below e. Had a come back instead, b would no longer be in
    // row 0.
    EXPECT_EQ(s.rowText(4), QString());
    feed(s, "\x1b[6;1Hg");
    EXPECT_EQ(s.rowText(5), QStringLiteral("g"));
    // The added rows must have the full width from the start, as code indexes cells by column.
    EXPECT_EQ(int(s.line(5).cells.size()), 12);
}

// Goes through both ways out of the screen: the title callback, and the output callback that
// carries answers to the program.
TEST(TerminalScreen, TitleModesAndRefusedClipboardWrites)
{
    Screen s(3, 20);
    QString reported;
    s.setTitleChanged([&](const QString& t) { reported = t; });
    std::string answers;
    s.setOutput([&](const char* d, size_t n) { answers.append(d, n); });
    feed(s, "\x1b]2;Mi t\xc3\xadtulo\x07");
    EXPECT_EQ(reported, QStringLiteral("Mi título"));
    EXPECT_EQ(s.title(), reported);
    // OSC 52 (clipboard write) and OSC 8 are swallowed without trace.
    feed(s, "\x1b]52;c;aGFsbG8=\x07\x1b]8;;http://x\x07ok\x1b]8;;\x07");
    EXPECT_EQ(s.rowText(0), QStringLiteral("ok"));
    // No answer may have been written up to here: neither the title, the clipboard write nor the
    // links call for one.
    EXPECT_TRUE(answers.empty());
    // Hides the cursor, chooses shape 6 (a steady bar) and asks for mouse reports while a button
    // is held.
    feed(s, "\x1b[?25l\x1b[6 q\x1b[?1002h");
    EXPECT_FALSE(s.cursor().visible);
    EXPECT_EQ(s.cursor().shape, Screen::CursorShape::Bar);
    EXPECT_EQ(s.mouseMode(), Screen::Mouse::Drag);
    // Queries are answered through the output, the default colours too.
    feed(s, "\x1b[6n");
    // Two letters were printed, so the cursor is at row 0, column 2. The report counts from 1,
    // which gives 1;3.
    EXPECT_EQ(answers, "\x1b[1;3R");
    answers.clear();
    feed(s, "\x1b]10;?\x1b\\\x1b]11;?\x07");
    // Each channel comes as four hex digits. Both answers end in ESC backslash, though the second
    // query ended in BEL.
    EXPECT_EQ(answers, "\x1b]10;rgb:eb84/eb84/eb84\x1b\\\x1b]11;rgb:199a/199a/199a\x1b\\");
}

// All cases run in order on one screen, so a mode set by one holds for the next: application
// cursor keys stay on until the third case turns them off. Adding or moving a case can change the
// later ones.
TEST(TerminalScreen, KeysFollowTheModesTheProgramAskedFor)
{
    Screen s(3, 20);
    std::string out;
    s.setOutput([&](const char* d, size_t n) { out.append(d, n); });
    struct Case
    {
        std::string setup;
        // Run only after setup has been fed, and it writes through the output callback into out.
        std::function<void()> press;
        std::string bytes;
    } cases[] = {
        {"", [&] { s.sendKey(Screen::Key::Up, 0); }, "\x1b[A"},
        {"\x1b[?1h", [&] { s.sendKey(Screen::Key::Up, 0); }, "\x1bOA"},
        {"\x1b[?1l", [&] { s.sendChar(U'x', Screen::kAlt); }, "\x1bx"},
        {"", [&] { s.sendChar(U'c', Screen::kCtrl); }, "\x03"},
        {"", [&] { s.sendChar(U'ñ', 0); }, "\xc3\xb1"},
        {"",
         [&] {
             s.startPaste();
             s.endPaste();
         },
         ""},
        {"\x1b[?2004h",
         [&] {
             // The same two calls as in the case before. They write the paste brackets only once
             // the program has turned on mode 2004, and nothing before.
             s.startPaste();
             s.endPaste();
         },
         "\x1b[200~\x1b[201~"},
    };
    for (auto& c : cases) {
        feed(s, c.setup);
        // Drops whatever the setup made the screen write, so that only the bytes of the key press
        // are compared.
        out.clear();
        c.press();
        EXPECT_EQ(out, c.bytes) << c.setup;
    }
}

// The flag sits on the line that goes on, not on its continuation. It is set when text runs over
// the edge, never by a line break or a cursor move, even where the cells look the same afterwards.
TEST(TerminalScreen, WrappedLinesAreToldFromExplicitLineBreaks)
{
    struct Case
    {
        std::string bytes;
        std::vector<bool> wrapped; // of rows 0..2
    } cases[] = {
        {"0123456789abc", {true, false, false}},
        {"0123456789\r\nabc", {false, false, false}},
        {"0123456789\x1b[2;1Habc", {false, false, false}},
        {"01234567890123456789ab", {true, true, false}},
        {"\x1b[3;1H0123456789ab", {false, true, false}}, // wrapped across a scroll
        // A wide character that does not fit in the last column goes on in the next line.
        {"012345678\xe6\xbc\xa2", {true, false, false}},
        {"012345678\xf0\x9f\x98\x80", {true, false, false}},
        {"012345678\x1b[2;1H\xe6\xbc\xa2", {false, false, false}},
        {"012345678\r\n\xe6\xbc\xa2", {false, false, false}},
        {"012345678\r\nx", {false, false, false}},
    };
    // Each case gets a fresh screen of 3 rows and 10 columns, so ten digits fill a row exactly and
    // the next character decides whether it wraps.
    for (const Case& c : cases) {
        Screen s(3, 10);
        feed(s, c.bytes);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(s.line(r).wrapped, c.wrapped[size_t(r)]) << c.bytes << " row " << r;
    }
    // With 4 columns, abcdefgh takes two rows. Those two scroll out and x and the empty line stay,
    // so the scroll-back holds abcd, which goes on, and efgh, which does not. The flag has to
    // travel with the line.
    Screen s(2, 4, 10);
    feed(s, "abcdefgh\r\nx\r\n");
    ASSERT_EQ(s.scrollbackSize(), 2);
    EXPECT_TRUE(s.scrollbackLine(0).wrapped);
    EXPECT_FALSE(s.scrollbackLine(1).wrapped);
}

// Parameter 2 means faint only where it is not an argument of a colour. The d gets an RGB colour
// made of 2s and is not faint, the e is faint and also has palette colour 2, and the g takes faint
// after a colon colour.
TEST(TerminalScreen, FaintIsTrackedAcrossChunks)
{
    const std::string bytes =
        "a\x1b[2mb\x1b[22mc\x1b[38;2;2;2;2md\x1b[2;38;5;2me\x1b[0mf\x1b[38:2::2:2:2;2mg\x1b[?2mh\x1b[m";
    // One entry per letter from a to h. The h is still faint because the sequence before it has a
    // private marker and is no SGR, so it changes nothing.
    const bool faint[] = {false, true, false, false, true, false, true, true};
    // The whole text at once, then reads of 1 and of 3 bytes, which end inside the parameters and
    // between a colour and its arguments.
    for (const size_t chunk : {bytes.size(), size_t(1), size_t(3)}) {
        Screen s(2, 20);
        for (size_t i = 0; i < bytes.size(); i += chunk)
            s.feed(bytes.data() + i, std::min(chunk, bytes.size() - i));
        ASSERT_EQ(s.rowText(0), QStringLiteral("abcdefgh"));
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(bool(s.line(0).cells[size_t(c)].attrs & Screen::Faint), faint[c])
                << "chunk " << chunk << " col " << c;
        // The 2s of the colour must also arrive as a colour, not just be ignored as faint.
        EXPECT_EQ(s.line(0).cells[3].fg, Screen::kRgb | 0x020202u);
        EXPECT_EQ(s.line(0).cells[4].fg, Screen::kIndexed | 2u);
    }
}

// Tries every place where one read can end in a text that mixes a title, a hyperlink, a query and
// characters of two, three and four bytes. The result must be the same each time.
TEST(TerminalScreen, StringsAndCharactersSplitAcrossReadsArriveWhole)
{
    // A read of the terminal ends anywhere, also inside a title, a
    // hyperlink, a query string or a UTF-8 character; a resize may come in
    // between.
    const std::string link = "https://example.com/" + std::string(300, 'a');
    const std::string bytes = "\x1b]2;Mi t\xc3\xadtulo\x07"
                              "a\x1b]8;;"
                              + link
                              + "\x1b\\b\x1b]8;;\x1b\\c\x1bP$qm\x1b\\d"
                                "\xc3\xb1\xe4\xb8\xad\xf0\x9f\x98\x80\x1b[31m\xe2\x94\x80";
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Screen s(3, 20);
        QString title;
        s.setTitleChanged([&](const QString& t) { title = t; });
        std::string answers;
        s.setOutput([&](const char* d, size_t n) { answers.append(d, n); });
        s.feed(bytes.data(), cut);
        // The resize only makes the screen larger, so no text can be lost and the expectations
        // hold with and without it.
        if (cut % 5 == 0)
            s.resize(4, 30);
        s.feed(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(title, QStringLiteral("Mi título"));
        ASSERT_EQ(s.rowText(0), QStringLiteral("abcdñ中😀─"));
        // b is the only linked letter, in column 1. Its target of more than 300 bytes must be
        // complete wherever it was cut.
        EXPECT_EQ(s.link(s.line(0).cells[1].link).toStdString(), link);
        EXPECT_EQ(s.line(0).cells[2].link, 0);
        // The report names no attributes, as the query comes before the red pen is set. Comparing
        // the whole string also catches an answer sent twice.
        EXPECT_EQ(answers, "\x1bP1$rm\x1b\\");
    }
    // A combining mark in the next read after a character in the last
    // column, waiting to wrap, still joins it.
    {
        // Six letters fill the row and the cursor waits in the last column. The two marks and the
        // joiner come in later reads and go to f, and z is then the first to wrap.
        Screen s(3, 6);
        feed(s, "abcdef");
        feed(s, "\xcc\x81\xcc\xa7");
        feed(s, "\xe2\x80\x8dz");
        EXPECT_EQ(s.rowText(0), QString::fromUtf8("abcdef\xcc\x81\xcc\xa7\xe2\x80\x8d"));
        EXPECT_EQ(s.rowText(1), QStringLiteral("z"));
        EXPECT_TRUE(s.line(0).wrapped);
    }
    // One byte at a time, with a string too long to keep: it is dropped and
    // the text after it still shows.
    Screen s(3, 20);
    // The literal is split after the BEL because a hex escape takes all hex digits that follow:
    // written in one piece, the f of fin would become part of it.
    const std::string flood = "\x1b]52;c;" + std::string(2 * 1024 * 1024, 'Q')
                              + "\x07"
                                "fin";
    // Reads of 4096 bytes, with the last one shorter.
    for (size_t i = 0; i < flood.size(); i += 4096)
        s.feed(flood.data() + i, std::min<size_t>(4096, flood.size() - i));
    EXPECT_EQ(s.rowText(0), QStringLiteral("fin"));
    // Goes on in the same screen, so x, y, z and ñ follow fin and y is in column 4. Feeding single
    // bytes also splits the two bytes of ñ.
    const std::string slow = "\x1b]0;uno\x07x\x1b[1;31my\x1b[0mz\xc3\xb1";
    for (const char c : slow)
        s.feed(&c, 1);
    EXPECT_EQ(s.title(), QStringLiteral("uno"));
    EXPECT_EQ(s.rowText(0), QStringLiteral("finxyzñ"));
    EXPECT_EQ(s.line(0).cells[4].fg, Screen::kIndexed | 1u);
}

// Checks no particular text, only what must hold after any output: the cursor inside the grid,
// rows of full width, marks on existing columns and a bounded scroll-back.
TEST(TerminalScreen, ArbitraryOutputAndResizesKeepTheGridWhole)
{
    // Output is outside input: escape-heavy noise, split anywhere, with
    // resizes in between, must leave a consistent screen.
    std::mt19937 rng(7);
    // Whole sequences stand beside loose beginnings and single characters, so random joins also
    // make sequences that are unfinished, odd or broken off. \xff is never valid in UTF-8.
    const std::string pieces[] = {"\x1b[",
                                  "\x1b]",
                                  "\x1b[?1049h",
                                  "\x1b[?1049l",
                                  "\x1b[2;5r",
                                  "\x1b[r",
                                  "\x1b[3J",
                                  "\x1b[5@",
                                  "\x1b[3P",
                                  "\x1b[2M",
                                  "\x1b[4L",
                                  "\x1b[S",
                                  "\x1b[T",
                                  "\x1bM",
                                  "\x1b[99;99H",
                                  "\x1b[38;2;1;2;3m",
                                  "\x1b[2m",
                                  "\x07",
                                  "\r\n",
                                  "\t",
                                  "\xe4\xb8\xad",
                                  "e\xcc\x81",
                                  "\xf0\x9f\x98\x80",
                                  "\xff",
                                  ";",
                                  "0",
                                  "m",
                                  "x",
                                  "\x1b[K",
                                  "\x1b[2J",
                                  "\x1b[1;2'}"};
    Screen s(24, 80, 50);
    std::string noise;
    for (int round = 0; round < 4000; ++round) {
        noise.clear();
        for (int k = 0; k < 16; ++k)
            noise += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        s.feed(noise.data(), noise.size());
        // Also true in round 0, so the size changes right after the first noise. Sizes go down to
        // one row and one column, where a wide character cannot fit.
        if (round % 97 == 0)
            s.resize(1 + int(rng() % 40), 1 + int(rng() % 120));
        // Checked in every round, so that a failure shows near the noise that caused it, not at
        // the end.
        ASSERT_GE(s.cursor().row, 0);
        ASSERT_LT(s.cursor().row, s.rows());
        // Must hold also while the cursor waits to wrap after a full row: it then counts as in the
        // last column, not one past it.
        ASSERT_LT(s.cursor().col, s.cols());
    }
    for (int r = 0; r < s.rows(); ++r) {
        ASSERT_EQ(int(s.line(r).cells.size()), s.cols());
        // Marks are stored apart from the cells under their column, so a shrink must drop those
        // beyond the new edge.
        for (const auto& m : s.line(r).marks)
            EXPECT_LT(m.first, s.cols());
    }
    EXPECT_LE(s.scrollbackSize(), 50);
}

// The text puts the first link in cells 4 to 8 and the second in 12 to 14. The cells just outside
// are tested as well, so a link that starts early or ends late is caught.
TEST(TerminalScreen, HyperlinksMarkTheirCells)
{
    Screen s(2, 30);
    feed(s, "ver \x1b]8;id=1;file:///tmp/a.txt\x1b\\a.txt\x1b]8;;\x1b\\ y \x1b]8;;https://x.org/p\x07web\x1b]8;;\x07.");
    EXPECT_EQ(s.rowText(0), QStringLiteral("ver a.txt y web."));
    const auto& cells = s.line(0).cells;
    // 0 means that the cell has no link.
    EXPECT_EQ(cells[3].link, 0);
    EXPECT_EQ(s.link(cells[4].link), QStringLiteral("file:///tmp/a.txt"));
    // Cells hold a number, not the target itself; all cells of one link share it, and link() turns
    // it into the text.
    EXPECT_EQ(cells[8].link, cells[4].link);
    EXPECT_EQ(cells[9].link, 0);
    EXPECT_EQ(s.link(cells[12].link), QStringLiteral("https://x.org/p"));
    EXPECT_EQ(cells[15].link, 0);
    // A number that was never given out yields an empty string.
    EXPECT_EQ(s.link(999), QString());
    // A long target arrives whole.
    const std::string longTarget = "https://example.com/" + std::string(1500, 'a');
    feed(s, "\r\n\x1b]8;;" + longTarget + "\x07L\x1b]8;;\x07");
    EXPECT_EQ(s.link(s.line(1).cells[0].link).toStdString(), longTarget);
}

// Two limits are tested: a single target that is too long, and the sum of many that are each
// acceptable.
TEST(TerminalScreen, HyperlinkTargetsHaveBoundedMemory)
{
    // Output can name endless distinct huge targets; they must not pile up.
    Screen s(2, 30);
    feed(s, "\x1b]8;;https://x.org/" + std::string(100000, 'a') + "\x07L\x1b]8;;\x07");
    // The oversized target is dropped, but its letter still prints, as a cell without a link.
    EXPECT_EQ(s.line(0).cells[0].link, 0);
    qsizetype kept = 0;
    for (int i = 0; i < 4000; ++i) {
        // The carriage return puts each L in cell 0, so the line below reads the target just sent.
        feed(s, "\r\x1b]8;;https://x.org/" + std::to_string(i) + std::string(8000, 'b') + "\x07L\x1b]8;;\x07");
        kept += s.link(s.line(0).cells[0].link).size();
    }
    // The 4000 targets have over 8000 characters each, more than 32 million together, so some must
    // have been refused. Dropping old targets to make room for new ones would not pass, since each
    // is counted right after it is sent.
    EXPECT_LT(kept, 20 * 1024 * 1024);
    // Refusing all of them would meet the limit too, so at least one must have been kept.
    EXPECT_GT(kept, 0);
}

TEST(TerminalScreen, SavedCursorAndScrollRegionStayInsideAShrunkScreen)
{
    // A program saved the cursor or set a scroll region low on a big
    // screen, then the window shrank: what it restores or scrolls next must
    // stay inside the new grid.
    struct Case
    {
        // Fed at 24 by 80, where it leaves a cursor, a region or an open string beyond row 3 or
        // column 10.
        const char* before;
        // Fed after the shrink to 3 by 10, to make use of what was left behind.
        const char* after;
    };
    // Sequences such as ESC 7 are split into two literals because 7 and 8 are hex digits and would
    // be taken into the escape before them.
    const Case cases[] = {
        {"\x1b[20;50H\x1b"
         "7",
         "\x1b"
         "8abc"},
        {"\x1b[?1049h\x1b[20;50H\x1b"
         "7",
         "\x1b"
         "8abc"},
        {"\x1b[20;50H\x1b[?1048h", "\x1b[?1048labc"},
        {"\x1b[5;20r\x1b[10;5H", "x\n\n\n\x1bM\x1bM\x1bM\x1bM\x1b[L\x1b[M"},
        {"\x1b[5;20r\x1b[?6h\x1b[10;5H", "x\n\n\n\n"},
        // The shrink comes while a string the program writes is still open.
        {"\x1b[5;20r\x1b[20;1H\x1bPq", "\x18\n\n\n\xf0\x9f\x98\x80\n\n"},
        {"\x1b[5;20r\x1b[20;1H\x1b]2;t", "\x9c\n\n\n\xf0\x9f\x98\x80\n\n"},
        {"\x1b[5;20r\x1b[20;1H\x1b[", "\x15\n\n\n\xf0\x9f\x98\x80\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Screen s(24, 80);
        feed(s, c.before);
        s.resize(3, 10);
        feed(s, c.after);
        EXPECT_GE(s.cursor().row, 0);
        EXPECT_LT(s.cursor().row, s.rows());
        EXPECT_LT(s.cursor().col, s.cols());
    }
    // The region is the whole shrunk screen: line feeds at its bottom scroll it.
    Screen s(24, 10);
    feed(s, "\x1b[5;20r\x1b[24;1H");
    s.resize(3, 10);
    feed(s, "\x1b[3;1Ha\nb\nc");
    EXPECT_EQ(s.rowText(0), QStringLiteral("a"));
    // A bare line feed moves down without going back to the first column, so b stands one column
    // in and c two.
    EXPECT_EQ(s.rowText(1), QStringLiteral(" b"));
    EXPECT_EQ(s.rowText(2), QStringLiteral("  c"));
}

// Every argument is a 1, which is bold in SGR. If such a sequence were cut down to 16 arguments
// and run, c and d would be bold; the test wants it dropped as a whole.
TEST(TerminalScreen, SequencesWithMoreArgumentsThanLibvtermTakesGoNowhere)
{
    // libvterm writes past its table for a CSI of more than 16 arguments;
    // such a sequence has no effect, whole or cut between reads, and the
    // text around it prints.
    auto args = [](int n, const char* sep) {
        std::string out = "1";
        for (int k = 1; k < n; ++k)
            out += std::string(sep) + "1";
        return out;
    };
    // Counts of 17 and more, with semicolons and colons, with private markers and with another
    // final byte. The third case reaches 17 only with its leading 38 and 2, so colon parts count
    // as arguments.
    const std::string cases[] = {
        "\x1b[" + args(17, ";") + "m",  "\x1b[" + args(40, ";") + ";4m", "\x1b[38:2:" + args(15, ":") + "m",
        "\x1b[?" + args(17, ";") + "h", "\x1b[>" + args(20, ";") + "m",  "\x1b[" + args(300, ";") + "b",
    };
    for (const std::string& seq : cases) {
        // After the dropped sequence comes one with exactly 16 arguments, the most that is
        // accepted. It must still work and make e bold.
        const std::string bytes = "ab" + seq + "cd" + "\x1b[" + args(16, ";") + "me";
        for (size_t cut = 0; cut <= bytes.size(); cut += 5) {
            Screen s(3, 20);
            s.feed(bytes.data(), cut);
            s.feed(bytes.data() + cut, bytes.size() - cut);
            ASSERT_EQ(s.rowText(0), QStringLiteral("abcde")) << seq << " cut at " << cut;
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(s.line(0).cells[size_t(c)].attrs, 0) << seq << " col " << c;
            EXPECT_EQ(s.line(0).cells[4].attrs, Screen::Bold) << seq; // 16 arguments are taken
        }
    }
}

// The mirror of the case where the right half is overwritten: cell 1 turns into an ordinary blank
// of width 1, and the second wide character stays where it is.
TEST(TerminalScreen, NarrowCharacterOverTheLeftHalfOfAWideOneBlanksItsRightHalf)
{
    Screen s(2, 10);
    feed(s, "\xe4\xb8\xad\xe5\xad\x97\x1b[1;1Hx");
    EXPECT_EQ(s.line(0).cells[1].width, 1);
    EXPECT_EQ(s.rowText(0), QString::fromUtf8("x \xe5\xad\x97"));
}

// Shifting cells can cut a wide character in two at the cursor, at the right edge or at a margin.
// The half that is left must become a blank, not stay as a cell of the wrong width.
TEST(TerminalScreen, InsertAndDeleteNeverLeaveHalfAWideCharacter)
{
    struct Case
    {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"\xe4\xb8\xad\xe5\xad\x97\x1b[1;1H\x1b[P", " \xe5\xad\x97"}, // its left half deleted
        {"aaaaaaaa\xe4\xb8\xad\x1b[1;1H\x1b[@", " aaaaaaaa"},         // pushed half past the edge
        {"\x1b[1;9H\xe4\xb8\xad\x1b[1;1H\x1b[3@", ""},
        {"\x1b[?69h\x1b[2;5s\x1b[1;1H\xe4\xb8\xad\xe5\xad\x97\xe4\xb8\xad\x1b[1;3H\x1b[@", "\xe4\xb8\xad \xe5\xad\x97"},
    };
    for (const Case& c : cases) {
        Screen s(2, 10);
        feed(s, c.bytes);
        const auto& cells = s.line(0).cells;
        for (size_t k = 0; k < cells.size(); ++k) {
            // Checks the pairs in both directions: every cell of width 0 needs a wide one on its
            // left, and every wide one a cell of width 0 on its right.
            if (cells[k].width == 0) {
                EXPECT_TRUE(k > 0 && cells[k - 1].width == 2) << c.bytes << " col " << k;
            }
            if (cells[k].width == 2) {
                EXPECT_TRUE(k + 1 < cells.size() && cells[k + 1].width == 0) << c.bytes << " col " << k;
            }
        }
        EXPECT_EQ(s.rowText(0), QString::fromUtf8(c.text)) << c.bytes;
    }
}

// The repeat copies the glyph as shown: with its combining mark, over both columns if wide, and as
// the line-drawing character rather than the letter q that was sent.
TEST(TerminalScreen, RepeatCopiesTheLastGlyphAndNeverHangs)
{
    struct Case
    {
        const char* bytes;
        const char* row0;
    } cases[] = {
        {"ab\x1b[3bX", "abbbbX"},
        {"\x1b(0q\x1b[3b", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
        {"\xe4\xb8\xad\x1b[2b", "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"},
        {"e\xcc\x81\x1b[b", "e\xcc\x81"
                            "e\xcc\x81"},
        {"\xcc\x81\x1b[2b", "\xcc\x81"}, // a lone combining mark: nothing to repeat
        {"\xcc\x81\n\x1b[9999b", "\xcc\x81"},
        {"x\x1b[99999999b", "xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        Screen s(3, 10);
        feed(s, c.bytes);
        EXPECT_EQ(s.rowText(0), QString::fromUtf8(c.row0)) << c.bytes;
    }
}

// Runs of printable ASCII are put in the cells without libvterm where the
// text prints plainly, and plain SGR sequences set the pen without it; the
// screen and the answers must be the ones libvterm makes of the same
// output, whatever the character sets, modes, margins, wide characters,
// saved pens and cursors around, whatever reads or moves the cursor after
// a run, and wherever the reads split the output. Where a case has text
// for after a resize, the screens shrink to 4x16 before it and grow back
// to 6x20 after it.
TEST(TerminalScreen, PlainTextWrittenDirectlyGivesLibvtermsScreen)
{
    // Asks for the pen itself, so a wrong pen shows in the answers even when no text is printed
    // with it.
    const std::string sgrReport = "\x1bP$qm\x1b\\";
    const std::string wide = "\xe6\xbc\xa2"; // two columns
    // 16 characters, so it fits a row of 20 without wrapping. Seven of them on separate lines push
    // one line off the six rows, which gives the scroll-back something to compare.
    const std::string run = "plain words here";
    struct Case
    {
        const char* name;
        std::string bytes;
        // Left empty by most cases, which then never resize.
        std::string afterResize = {};
    };
    const Case cases[] = {
        {"runs wrapping at the edge", "abcdefghijklmnopqrstuvwxyz0123456789 and more text\r\nshort"},
        {"runs ending in the last columns", "abcdefghijklmnopqrs\r\nabcdefghijklmnopqrst\r\nabcdefghijklmnopqrstu"},
        {"a full line, then more", std::string(20, 'a') + "bcdefgh"},
        {"over wide characters", wide + wide + wide + wide + "\rabcde\x1b[2;1H" + wide + wide + "\x1b[2;2Habcd"},
        {"after a wide character in the last columns", "\x1b[1;19H" + wide + "abcdef"},
        {"combining mark in the next read", "abcdef\xcc\x81 next"},
        {"line drawing in G0", "\x1b(0lqqqqqqk\x1b(B lqqqqk \x1b(0 lqqqqk"},
        {"a British G0, then ASCII", "\x1b(A#abc#def\x1b(B#abc#def"},
        {"line drawing in G1, shifted in and out", "\x1b)0\x0elqqqqk\x0flqqqqk\x0eqqqq"},
        {"a shift inside a sequence", "\x1b)0\x1b[\x0e"
                                      "1mqqqqqq\x1b[\x0fmqqqqqq"},
        {"single shifts", "\x1b*0\x1bNqqqqqq \x1b+0\x1bO\rqqqqqq qqqq"},
        {"locking shifts", "\x1b*0\x1bnqqqqqq\x0fqqqqqq\x1b+0\x1boqqqqqq"},
        {"a reset", "\x1b(0\x1b)0\x0e\x1b[4hqqqq\x1b"
                    "cqqqqqq"},
        {"insert mode", "abcdefghijklmnop\r\x1b[4hXYZWVU\x1b[4lXYZWVU"},
        {"insert mode named second", "abcdefghijklmnop\r\x1b[20;4hXYZWVU\x1b[4;20lXYZWVU\x1b[4;20hXYZWVU"},
        {"left and right margins", "\x1b[?69h\x1b[3;10sabcdefghijklmnopqrstuvw\x1b[?69labcdefghijkl"},
        {"double-width lines", "\x1b#6abcdefghijklmnopqr\r\n\x1b#3abcdefgh\r\n\x1b#4abcdefgh\r\n\x1b#5abcdefgh"},
        {"no autowrap", "\x1b[?7labcdefghijklmnopqrstuvwxyz\x1b[?7habcdefghijklmnopqrstuvwxyz"},
        {"origin mode in a region", "\x1b[2;4r\x1b[?6h\x1b[5;5Habcdefghijklmnopqrstuvw\x1b[?6l\x1b[r"},
        {"pen, faint and links",
         "\x1b[1;31;44mabcd\x1b[2mefghij\x1b[0m \x1b]8;;http://x\x1b\\abcdef\x1b]8;;\x1b\\ghij"},
        {"repeat after a run", "abcdefg\x1b[3b hijk"},
        {"tabs and backspaces", "ab\tcdefg\tHIJKL\b\b\bXYZW\x1b[5Dabcde"},
        {"scrolling", run + "\r\n" + run + "\r\n" + run + "\r\n" + run + "\r\n" + run + "\r\n" + run + "\r\n" + run},
        {"screen alignment", "\x1b#8\x1b[3;3Habcdefgh"},
        {"alternate screen", "main text here\x1b[?1049h\x1b[2;3Halternate text\x1b[?1049lback again"},
        {"accented letters and frames", "ñandú función línea █▓▒░ ┌──┐│└┘ ¡¿ÿĀſ ÀÉÎÕÜ\r\n\x1b[1;15Hñañañañañ"},
        {"beside the one-cell characters",
         "\xc2\xa0\xc2\xa0wxyz\xc2\xad\xc2\xadwxyz\xc6\x80wxyz\xe2\x96\xa0wxyz\xe2\x93\xbf\xe2\x94wxyz\xc3ñññ"},
        {"marks on accented letters", "ññññ\xcc\x81 áéíóú\xcc\x81\xcc\x82x ══════\xcc\x81"},
        {"accented letters after line drawing", "\x1b(0ñññññqqqq\x1b(Bññññ\x1b)0\x0eññññqqq\x0fñññ"},
        {"accented letters over wide characters",
         wide + wide + wide + "\rñññññ\x1b[2;2H" + wide + wide + "\x1b[2;1Hééééé"},
        {"runs before carriage returns",
         "abcdefgh\rXY\r\n12345678\r\xcc\x81z\r\nprogress\r\x1b[3b\r\n\x1b[1;13Habcdef\r"
         "\x1b[2;14Habcdef\r\x1b[3;12Habcdef\r\x1b[4;15Habcdefgh\r"},
        {"runs before carriage returns over marks and wide characters",
         "e\xcc\x81" + wide + "xyz" + wide + "\rabcdefg\r\n\x1b[?7labcdefghijklmnopqrstuvwxyz\r\x1b[?7h" + wide
             + "\x1b[2;2Habcdef\r\x1b[1m\x1b[2;5Hvwxyz\x1b[0m\r\x1b[b"},
        {"attributes set and reset",
         "\x1b[1;3;4;5;7;9mAa\x1b[22;23;24;25;27;29mBb\x1b[21mC\x1b[4mD\x1b[24;21mE\x1b[0mF"},
        {"sixteen colours, bright ones and defaults",
         "\x1b[31;42mA\x1b[91;102mB\x1b[37;47mC\x1b[97;107mD\x1b[90;100mE\x1b[39mF\x1b[49mG\x1b[30;40;1mH"},
        {"256 and true colours with semicolons",
         "\x1b[38;5;196;48;5;21mA\x1b[38;2;1;2;3;48;2;255;254;253mB\x1b[38;5;0;1mC\x1b[38;2;0;0;0mD\x1b[48;5;255mE"},
        {"colon forms", "\x1b[38:5:196mA\x1b[38:2::10:20:30mB\x1b[4:3mC\x1b[1mD\x1b[4:0mE\x1b[4:2mF\x1b[24mG\x1b[4:3m"
                        "\x1b[0mH\x1b[1mI"},
        {"left out and zero parameters", "\x1b[1;31m\x1b[mA\x1b[1;;4mB\x1b[;1mC\x1b[0;0mD\x1b[00031mE\x1b[1;mF"},
        {"odd colour arguments", "\x1b[38;5mA\x1b[38;5;256mB\x1b[38;2;1;2mC\x1b[38;2;1;2;300mD\x1b[38;3;1mE\x1b[38mF"
                                 "\x1b[48;5;;1mG\x1b[38;;5mH\x1b[48;2;;;mI\x1b[38;5;99999999999mJ"},
        {"attributes libvterm keeps apart", "\x1b[6mA\x1b[8mB\x1b[28mC\x1b[11mD\x1b[1;31mE\x1b[10mF\x1b[53mG\x1b[2mH"
                                            "\x1b[1234mI\x1b[12m\x1b[0mJ\x1b[4mK"},
        {"many parameters",
         "\x1b[1;3;4;5;7;9;31;41;22;23;24;25;27;29;39;1mA\x1b[0;1;3;4;5;7;9;31;41;22;23;24;25;27;29;39;"
         "1mB\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;3mC"},
        {"private markers and intermediates", "\x1b[1;31mA\x1b[?0mB\x1b[>4;1mC\x1b[0$mD\x1b[=0mE\x1b[0 mF\x1b[<0mG"},
        {"controls inside the sequence", "\x1b[1\x08mA\x1b[3\x18mB\x1b[4\x1amC\x1b[7\nmD\x1b[0\rmE"},
        {"saved and restored pens", "\x1b[1;31mA\x1b"
                                    "7\x1b[0;32mB\x1b"
                                    "8C\x1b[4;44mD\x1b[sE\x1b[0mF\x1b[uG"
                                    "\x1b[3m\x1b[?1048hH\x1b[0m\x1b[?1048lI"},
        {"the alternate screen keeps the pen", "\x1b[1;35mA\x1b[?1049h\x1b[0;36mB\x1b[?1049lC\x1b[?1049h\x1b[7mD"},
        {"soft and full resets", "\x1b[1;4;31;44mA\x1b[!pB\x1b[7mC\x1b[2;91mD\x1b"
                                 "cE\x1b[3mF"},
        {"the SGR report", "\x1b[1;3;4;5;7;9;38;5;200;48;2;1;2;3mA" + sgrReport + "B\x1b[0;21;91;104mC" + sgrReport
                               + "D\x1b[0m" + sgrReport + "\x1b[38;2;4;5;6m" + sgrReport},
        {"a combining mark after a pen change", "e\x1b[1m\xcc\x81x\x1b[0m\xcc\x81y"},
        {"erases on the pen's background",
         "abcdefgh\x1b[44m\x1b[1;3H\x1b[K\x1b[2;1H\x1b[42m\x1b[J\x1b[0;45m\x1b[L\x1b[3X"},
        {"pen changes beside character sets, links and titles",
         "\x1b[1m\x1b(B\x1b]8;;http://x\x07A\x1b]8;;\x07\x1b]2;t\x1b\\\x1b"
         "7\x1b[0mB\x1b"
         "8C\x1b[5D\x1b[KD"},
        {"pen changes in scrolled lines", "\x1b[1;31m" + run + "\r\n\x1b[0;4m" + run + "\r\n\x1b[38;5;3m" + run + "\r\n"
                                              + run + "\r\n\x1b[48;2;9;9;9m" + run + "\r\n" + run + "\r\n\x1b[m" + run},
        // What reads the cursor right after a run, or after a run and a pen change.
        {"cursor reports after runs", "abcdefgh\x1b[6n\x1b[1mijklmn\x1b[6n\x1b[0mopqr\x1b[?6n"},
        {"saved and restored cursors after runs", "abcdefgh\x1b"
                                                  "7\r\n\x1b[1mijkl\x1b[smnop\x1b"
                                                  "8X\x1b[uYabcd\x1b[?1048hqrst\x1b[?1048lZ"},
        {"relative moves after runs",
         "abcdefgh\x1b[2CX\x1b[3DY\x1b[BZ\x1b[AW\r\n\r\nabcdefgh\x1b[EV\x1b[Fu\x1b[a1\x1b[e2\x1b[1mabcd\x1b[2Gx"},
        {"tabs and backspaces after runs",
         "abcdefghij\tX\x1b[1mgh\tY\r\n\x1b[0mklmnop\bZ\x1b[6nabcd\b\b\x1b[6n\r\nabcdefghij\x1b[Zz\x1b[6nopqrstu\x1b[Iy"
         "\x1b[6n"},
        {"tab stops set and cleared after runs",
         "abcdefgh\x1b[g\r\t\tX\r\nabcdefghijk\x1bH\r\t\tY\r\nabcdefgh\x1b[3g\r\t\t\x1b[6n"},
        {"wraps at the margin after runs", "abcdefghijklmnop\x1b[1mqrstuvwxyz\x1b[0m\r\n\x1b[?7labcdefghijklmnopq\x1b["
                                           "4mrstuvw\x1b[?7habcde\x1b[0mfghijklmnopq"},
        {"erases in the line after runs",
         "abcdefghij\x1b[K\r\nabcdefghij\x1b[1K\r\nabcdefghij\x1b[3D\x1b[0K\r\nabcdefghij\x1b[44m\x1b[2Xk\x1b[0m\r\n"
         "abcdefghij\x1b[2K\x1b[6n"},
        {"inserted and deleted characters after runs",
         "abcdefghij\r\x1b[4Cxyzw\x1b[2@Q\x1b[6n\x1b[1mabcd\x1b[3P\x1b[6n\x1b[0mefgh\x1b[2XR\x1b[6n\r\n"
         "abcdefghij\r\x1b[2Cstuv\x1b[1@\x1b[6n"},
        {"scroll regions after runs",
         "\x1b[2;4r\x1b[4;1Habcdefgh\nX\x1b[6n\x1b[2;3Hijklmn\x1bMY\x1b[6n\x1b[4;5Hopqr\x1b"
         "DZ\x1b[6n\x1b[1;4Hstuv\x1b[LW\x1b[6n\x1b[2;1Hwxyz\x1b[MV\x1b[6n\x1b[3;2Habcd\x1b"
         "EU\x1b[6n\x1b[r"},
        {"a run's last character keeps its pen", "\x1b[1;31mabcdef\x1b[0;4;32m\x1b[Cghij\x1b[7m\x1b[Kx\x1b[1;44mklmn"
                                                 "\x1b[0m\x1b[6n"},
        {"a resize after runs", "\x1b[3;1Habcdefghijkl", "mnop\x1b[1mqr"},
        {"a shrink that pushes lines up, after runs", "\x1b[6;3Habcdefghijklmno", "\x1b[4;2Hpqrs"},
    };
    // Compares cells with their colours and links, then marks and the wrap flag, which are kept
    // beside the cells and could differ while the text looks the same.
    auto same = [](const Screen::Line& a, const Screen::Line& b) {
        return a.cells == b.cells && a.marks == b.marks && a.wrapped == b.wrapped;
    };
    std::mt19937 rng(11);
    for (const auto& [name, bytes, afterResize] : cases) {
        // Each case runs once in a single read and once in small random ones.
        for (const bool split : {false, true}) {
            Screen direct(6, 20, 50), viaLibvterm(6, 20, 50);
            // The reference: with direct text off, all output goes through libvterm.
            viaLibvterm.setDirectText(false);
            std::string answers[2];
            direct.setOutput([&](const char* b, size_t n) { answers[0].append(b, n); });
            viaLibvterm.setOutput([&](const char* b, size_t n) { answers[1].append(b, n); });
            auto both = [&](const std::string& part) {
                for (size_t at = 0; at < part.size();) {
                    // Reads of 1 to 7 bytes. The size is drawn once and used for both screens, so
                    // they are cut at the same places and can differ only in how they write the
                    // text.
                    const size_t n = split ? std::min<size_t>(1 + rng() % 7, part.size() - at) : part.size();
                    direct.feed(part.data() + at, n);
                    viaLibvterm.feed(part.data() + at, n);
                    at += n;
                }
            };
            both(bytes);
            // Both screens resize at the same points, with text in between, so that a run written
            // just before a resize has to be accounted for in the new size.
            if (!afterResize.empty()) {
                direct.resize(4, 16);
                viaLibvterm.resize(4, 16);
                both(afterResize);
                direct.resize(6, 20);
                viaLibvterm.resize(6, 20);
                // Printed after the last resize, so a cursor or pen that drifted apart also shows
                // in a cell.
                both("X");
            }
            const std::string what = std::string(name) + (split ? ", split" : "");
            EXPECT_EQ(answers[0], answers[1]) << what;
            EXPECT_EQ(direct.cursor().row, viaLibvterm.cursor().row) << what;
            EXPECT_EQ(direct.cursor().col, viaLibvterm.cursor().col) << what;
            for (int r = 0; r < 6; ++r)
                EXPECT_TRUE(same(direct.line(r), viaLibvterm.line(r)))
                    << what << ", row " << r << ": " << direct.rowText(r).toStdString() << " | "
                    << viaLibvterm.rowText(r).toStdString();
            // Fatal, as the loop below uses the size of one screen to index the other.
            ASSERT_EQ(direct.scrollbackSize(), viaLibvterm.scrollbackSize()) << what;
            for (int i = 0; i < direct.scrollbackSize(); ++i)
                EXPECT_TRUE(same(direct.scrollbackLine(i), viaLibvterm.scrollbackLine(i))) << what << ", line " << i;
        }
    }
}
