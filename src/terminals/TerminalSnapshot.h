// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "terminals/TerminalScreen.h"

// The GUI thread's copy of a terminal screen: what views paint, select,
// search, copy and read out. The emulation (TerminalScreen) runs on the
// terminal's own thread and hands its state over in frames; between two
// hand-overs this copy stays as it was, so a reader never sees half a
// change. It keeps the whole scroll-back, as a ring of lines.
//
// Not thread-safe: one thread (the GUI's) takes frames and reads.
class TerminalSnapshot
{
public:
    using Line = TerminalScreen::Line;
    using Cell = TerminalScreen::Cell;
    using Cursor = TerminalScreen::Cursor;

    TerminalSnapshot(int rows, int cols, int scrollbackLines);

    // Takes the frame's content; the frame is left with buffers for the
    // next hand-over. With `keepSize` the size set by setSize stays (the
    // frame was made before the emulation took that size).
    void take(TerminalScreen::Frame& frame, bool keepSize = false);
    // The size asked for, shown until a frame of that size comes.
    void setSize(int rows, int cols);

    int rows() const { return m_shown.rows; }
    int cols() const { return m_shown.cols; }
    const Line& line(int row) const; // of the screen shown (main or alternate)
    int scrollbackSize() const { return m_sbCount; }
    const Line& scrollbackLine(int index) const; // 0: the oldest kept
    int64_t scrolledOut() const { return m_shown.scrolledOut; }
    const Cursor& cursor() const { return m_shown.cursor; }
    bool altScreen() const { return m_shown.alt; }
    bool reverseVideo() const { return m_shown.reverse; }
    TerminalScreen::Mouse mouseMode() const { return m_shown.mouse; }
    QString title() const { return m_shown.title; }
    QString link(uint16_t id) const;
    QString rowText(int row) const { return TerminalScreen::text(line(row)); }
    // Set by every frame that changed something; cleared by the reader.
    bool takeChanged();
    // Counts the frames taken and the sizes set: what a copy or a picture
    // of this screen was made from.
    uint64_t generation() const { return m_generation; }
    // `into` becomes a copy of the screen as shown now (rows, cursor and
    // modes; no scroll-back or link targets), reusing its buffers: what a
    // paint of the live screen needs, for another thread.
    void copyScreen(TerminalSnapshot& into) const;

private:
    // Its size is the one asked for (setSize) until a frame of that size comes.
    TerminalScreen::Shown m_shown;
    std::vector<Line> m_sb;
    int m_sbHead = 0;
    int m_sbCount = 0;
    std::vector<QString> m_links;
    bool m_changed = false;
    uint64_t m_generation = 0;
};
