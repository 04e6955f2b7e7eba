// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSnapshot.h"

class QPainter;

// Paints the cells of a terminal screen: runs of cells of one look drawn
// with one call, a character of a fallback font alone in its cell, wide
// characters over two cells, faint, reverse, underlines, hyperlinks
// (dotted), strike-through, the selection and the cursor. Holds the fonts
// and the cell size; the view holds what is shown and selected.
//
// Rows are prepared once and kept by their content: the runs of a row, with
// the glyphs of the terminal's font looked up and placed on the cells'
// grid (no text shaping), are drawn again as they are while the row looks
// the same, also after it scrolled.
class TerminalPainter
{
public:
    // What the view shows of the screen.
    struct Frame
    {
        int textWidth = 0; // the cells' area, without the scroll bar
        int height = 0;
        int scroll = 0;            // lines scrolled back from the live screen
        bool focused = false;      // a hollow cursor otherwise
        bool running = true;       // no cursor once the program ended
        QRect area;                // the part to paint; empty: all of it
        bool exposedWhole = false; // all of `area` is to be painted, not parts of it
        // Whether the cell at an absolute line and column is selected;
        // empty when nothing is.
        std::function<bool(int64_t line, int col)> selected;
    };

    TerminalPainter();

    void paint(QPainter& painter, const TerminalSnapshot& screen, const Frame& frame) const;
    // The same picture, on the view's background (filled here): when many
    // rows are to be painted (a screen of new output), they are drawn at
    // once in bands on the paint pool, so the calling (GUI) thread waits
    // for a part of the glyphs only. The frame's `selected` is called from
    // those threads while this one waits.
    void paintInBands(QPainter& painter, const TerminalSnapshot& screen, const Frame& frame) const;
    // Makes the paint pool's painters ahead of the first paint that needs them.
    static void prepareBands();
    // On a thread of the paint pool: paints `frame` of `screen` into
    // `image` (sized by the caller, with the widget's pixel ratio) with that
    // thread's painter, the picture paintInBands gives on the widget, so
    // the GUI thread only puts it in place.
    static void paintAhead(QImage& image, const TerminalSnapshot& screen, const Frame& frame);

    qreal cellWidth() const { return m_cellWidth; }
    qreal cellHeight() const { return m_cellHeight; }
    static const QColor& background();

private:
    // One run of cells of one look.
    struct Run
    {
        QRectF box;
        QColor background; // invalid: the view's own
        QColor foreground;
        uint8_t attrs = 0;
        bool link = false;
        int font = 0;     // 0 regular, 1 bold, 2 italic, 3 bold italic
        QGlyphRun glyphs; // the terminal font's glyphs, placed on the grid
        QString text;     // or text drawn with fallbacks (empty: none)
    };
    struct Row
    {
        std::vector<TerminalScreen::Cell> cells;
        std::vector<std::pair<int, std::u32string>> marks;
        bool reverse = false;
        int selectedFrom = 0;
        int selectedTo = 0;
        int cols = 0;
        std::vector<Run> runs;
    };

    QColor colorOf(uint32_t color, bool foreground) const;
    bool inTerminalFont(char32_t ch) const;
    const Row& prepared(const TerminalScreen::Line& line, int cols, bool reverse, int selectedFrom,
                        int selectedTo) const;
    void build(Row& row) const;
    const QFont& fontOf(int index) const;

    mutable std::vector<QImage> m_bands; // reused by paintInBands

    QFont m_font;
    QFont m_bold;
    QFont m_italic;
    QFont m_boldItalic;
    QRawFont m_raw;                                      // the monospaced font alone, without fallbacks
    QRawFont m_raws[4];                                  // the same for each style (see Run::font)
    mutable std::unordered_map<char32_t, bool> m_inFont; // characters asked of m_raw
    mutable std::unordered_map<size_t, Row> m_prepared;  // by a hash of the row's look
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
};
