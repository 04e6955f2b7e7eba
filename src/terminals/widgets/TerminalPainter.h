// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include <QColor>
#include <QFont>
#include <QRawFont>

#include "terminals/TerminalScreen.h"

class QPainter;

// Paints the cells of a terminal screen: runs of cells of one look drawn
// with one call, a character of a fallback font alone in its cell, wide
// characters over two cells, faint, reverse, underlines, hyperlinks
// (dotted), strike-through, the selection and the cursor. Holds the fonts
// and the cell size; the view holds what is shown and selected.
class TerminalPainter
{
public:
    // What the view shows of the screen.
    struct Frame
    {
        int textWidth = 0; // the cells' area, without the scroll bar
        int height = 0;
        int scroll = 0;       // lines scrolled back from the live screen
        bool focused = false; // a hollow cursor otherwise
        bool running = true;  // no cursor once the program ended
        // Whether the cell at an absolute line and column is selected;
        // empty when nothing is.
        std::function<bool(int64_t line, int col)> selected;
    };

    TerminalPainter();

    void paint(QPainter& painter, const TerminalScreen& screen, const Frame& frame) const;

    qreal cellWidth() const { return m_cellWidth; }
    qreal cellHeight() const { return m_cellHeight; }
    static const QColor& background();

private:
    QColor colorOf(uint32_t color, bool foreground) const;
    bool inTerminalFont(char32_t ch) const;

    QFont m_font;
    QFont m_bold;
    QFont m_italic;
    QFont m_boldItalic;
    QRawFont m_raw;                                      // the monospaced font alone, without fallbacks
    mutable std::unordered_map<char32_t, bool> m_inFont; // characters asked of m_raw
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
};
