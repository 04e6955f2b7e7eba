// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QStringList>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSnapshot.h"

namespace {

// One step of the program's output, or a resize, followed by a hand-over
// when `handOver` is set.
struct Step
{
    std::string output;
    int rows = 0; // > 0: a resize to rows × cols instead
    int cols = 0;
    bool handOver = true;
};

std::string lines(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += "linea " + std::to_string(i) + "\r\n";
    return out;
}

// The scroll-back, a mark, then the screen's rows: of the emulation or of
// the GUI's copy, which read alike.
template <typename Screen>
QStringList textOf(const Screen& s)
{
    QStringList out;
    for (int i = 0; i < s.scrollbackSize(); ++i)
        out << TerminalScreen::text(s.scrollbackLine(i));
    out << QStringLiteral("--");
    for (int r = 0; r < s.rows(); ++r)
        out << s.rowText(r);
    return out;
}

} // namespace

// The GUI's copy, renewed from hand-overs made at any point, holds what the
// emulation itself shows: the rows, the scroll-back (past its capacity,
// erased, pulled back by a resize), the cursor, the modes and the links.
TEST(TerminalSnapshot, HandOversKeepTheCopyEqualToTheScreen)
{
    constexpr int kCapacity = 50;
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"a few lines", {{lines(0, 3)}}},
        {"many lines in one hand-over", {{lines(0, 500)}}},
        {"many hand-overs", {{lines(0, 30)}, {lines(30, 60)}, {lines(60, 61)}, {lines(61, 200)}}},
        {"lines between hand-overs", {{lines(0, 40), 0, 0, false}, {lines(40, 70), 0, 0, false}, {lines(70, 71)}}},
        {"erased scroll-back", {{lines(0, 40)}, {lines(40, 45) + "\x1b[3J", 0, 0, false}, {lines(45, 48)}}},
        {"erased, then more than it holds", {{lines(0, 10)}, {"\x1b[3J" + lines(10, 130)}}},
        {"a resize pulls lines back",
         {{lines(0, 40)}, {"", 16, 30}, {lines(40, 42), 0, 0, false}, {"", 20, 30, false}, {lines(42, 43)}}},
        {"a resize before anything was handed over", {{lines(0, 40), 0, 0, false}, {"", 18, 30}}},
        {"a smaller screen pushes lines out", {{lines(0, 12)}, {"", 4, 30}, {lines(12, 14)}}},
        {"the alternate screen", {{lines(0, 20)}, {"\x1b[?1049hotra pantalla\r\n"}, {"\x1b[?1049l" + lines(20, 22)}}},
        {"a link and the pen", {{"\x1b]8;;https://example.com\x1b\\enlace\x1b]8;;\x1b\\\r\n\x1b[?25l\x1b[?1000h"}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        TerminalScreen screen(8, 30, kCapacity);
        screen.keepForHandOver(kCapacity);
        TerminalSnapshot copy(8, 30, kCapacity);
        // Two frames go back and forth, as between the threads.
        TerminalScreen::Frame frames[2];
        int next = 0;
        for (const Step& step : steps) {
            if (step.rows > 0)
                screen.resize(step.rows, step.cols);
            else
                screen.feed(step.output.data(), step.output.size());
            if (!step.handOver)
                continue;
            screen.handOver(frames[next]);
            copy.take(frames[next]);
            next = 1 - next;
        }
        screen.handOver(frames[next]);
        copy.take(frames[next]);
        EXPECT_EQ(textOf(copy), textOf(screen));
        EXPECT_EQ(copy.scrolledOut(), screen.scrolledOut());
        EXPECT_EQ(copy.rows(), screen.rows());
        EXPECT_EQ(copy.cols(), screen.cols());
        EXPECT_EQ(copy.cursor(), screen.cursor());
        EXPECT_EQ(copy.altScreen(), screen.altScreen());
        EXPECT_EQ(copy.mouseMode(), screen.mouseMode());
        for (int r = 0; r < screen.rows(); ++r) {
            const auto& cells = screen.line(r).cells;
            for (size_t c = 0; c < cells.size(); ++c)
                EXPECT_EQ(copy.link(copy.line(r).cells[c].link), screen.link(cells[c].link));
        }
    }
}
