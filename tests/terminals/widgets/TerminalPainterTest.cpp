// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include <QImage>
#include <QPainter>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSnapshot.h"
#include "terminals/widgets/TerminalPainter.h"

namespace {

// A busy screen: colours, styles, links, wide characters, marks, emoji and
// box drawing on every row.
std::string busyOutput(int rows)
{
    std::string out;
    for (int r = 0; r < rows; ++r) {
        out += "\x1b[" + std::to_string(31 + r % 7) + "mfila " + std::to_string(r) + "\x1b[0m ";
        out += "\x1b[1;4mnegrita\x1b[0m \x1b[3mcursiva\x1b[0m \x1b[2mtenue\x1b[0m \x1b[9mtachado\x1b[0m ";
        out += "\x1b[21mdoble\x1b[0m \x1b[7minverso\x1b[0m \x1b[48;5;" + std::to_string(r * 7 % 256) + "mfondo\x1b[0m ";
        out += "\x1b]8;;http://example.com\x1b\\enlace\x1b]8;;\x1b\\ \xe6\xbc\xa2\xe5\xad\x97 e\xcc\x81 ";
        out += "\xf0\x9f\x98\x80 \xe2\x94\x80\xe2\x94\x82 \xc3\xb1"
               "and\xc3\xba";
        if (r + 1 < rows)
            out += "\r\n";
    }
    return out;
}

} // namespace

// A paint split in bands on helper threads, into the target image itself or
// into images put in place afterwards, is the picture of the plain paint.
TEST(TerminalPainter, PaintInBandsGivesThePlainPicture)
{
    constexpr int kRows = 40, kCols = 120;
    TerminalScreen screen(kRows, kCols, 100);
    const std::string out = busyOutput(kRows);
    screen.feed(out.data(), out.size());
    TerminalScreen::Frame handed;
    screen.handOver(handed);
    TerminalSnapshot snapshot(kRows, kCols, 100);
    snapshot.take(handed);

    const TerminalPainter painter;
    const int width = int(kCols * painter.cellWidth()) + 15;
    const int height = int(kRows * painter.cellHeight()) + 7;
    struct Case
    {
        const char* name;
        bool exposedWhole; // painted right into the target image, else copied
        bool selection;
        bool focused;
        QRect area; // empty: all of it
    } cases[] = {
        {"whole screen, into the image", true, false, true, {}},
        {"whole screen, copied", false, false, true, {}},
        {"with a selection", true, true, true, {}},
        {"hollow cursor, copied, with a selection", false, true, false, {}},
        {"a part of the rows", true, false, true, QRect(0, 3 * int(painter.cellHeight()) - 1, width, 200)},
    };
    for (const Case& c : cases) {
        TerminalPainter::Frame frame;
        frame.textWidth = width - 15;
        frame.height = height;
        frame.focused = c.focused;
        frame.area = c.area;
        frame.exposedWhole = c.exposedWhole;
        if (c.selection)
            frame.selected = [](int64_t line, int col) { return (line == 5 && col >= 10) || (line > 5 && line < 30); };
        QImage plain(width, height, QImage::Format_RGB32);
        {
            QPainter p(&plain);
            p.fillRect(plain.rect(), TerminalPainter::background());
            painter.paint(p, snapshot, frame);
        }
        QImage banded(width, height, QImage::Format_RGB32);
        banded.fill(TerminalPainter::background());
        {
            QPainter p(&banded);
            painter.paintInBands(p, snapshot, frame);
        }
        // (on a widget the paint is clipped to the area asked for)
        const QRect compared = c.area.isEmpty() ? plain.rect() : c.area;
        EXPECT_TRUE(plain.copy(compared) == banded.copy(compared)) << c.name;
    }
}
