// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/TerminalPainter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/widgets/Theme.h"

namespace {

using Screen = TerminalScreen;

const std::array<QColor, 256>& colorTable()
{
    static const std::array<QColor, 256> colors = [] {
        std::array<QColor, 256> c{};
        const QRgb base[16] = {
            0x1e1e1e, 0xd9534f, 0x5cb85c, 0xd6b84b, 0x4a8fdc, 0xb05fc7, 0x4cb3c4, 0xcfcfcf,
            0x6b6b6b, 0xff6e67, 0x7ddc7d, 0xf2d66b, 0x6fb0ff, 0xd58cf0, 0x72d8e8, 0xffffff,
        };
        for (int i = 0; i < 16; ++i)
            c[i] = QColor(base[i]);
        const int steps[6] = {0, 95, 135, 175, 215, 255};
        for (int i = 0; i < 216; ++i)
            c[16 + i] = QColor(steps[i / 36], steps[(i / 6) % 6], steps[i % 6]);
        for (int i = 0; i < 24; ++i)
            c[232 + i] = QColor(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
        return c;
    }();
    return colors;
}

const QColor& foregroundColor()
{
    static const QColor c = QColor::fromRgbF(0.92f, 0.92f, 0.92f);
    return c;
}

const QColor& caretColor()
{
    static const QColor c(255, 149, 0);
    return c;
}

const QColor& selectionColor()
{
    static const QColor c(72, 104, 150);
    return c;
}

} // namespace

TerminalPainter::TerminalPainter()
{
    m_font = QFont(Theme::monospacedFamily());
    m_font.setPointSizeF(13);
    m_font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    // Characters the monospaced font lacks come from the fonts Qt falls back
    // to; emoji first from the colour emoji font, not from a text font's
    // black-and-white drawings.
    m_font.setFamilies(Theme::withEmoji(Theme::monospacedFamily()));
    m_font.setKerning(false);
    m_bold = m_font;
    m_bold.setBold(true);
    m_italic = m_font;
    m_italic.setItalic(true);
    m_boldItalic = m_bold;
    m_boldItalic.setItalic(true);
    m_raw = QRawFont::fromFont(m_font);
    const QFontMetricsF metrics(m_font);
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max<qreal>(1, std::ceil(metrics.height()));
    m_ascent = metrics.ascent();
}

const QColor& TerminalPainter::background()
{
    static const QColor c = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    return c;
}

bool TerminalPainter::inTerminalFont(char32_t ch) const
{
    if (ch < 0x80)
        return true;
    const auto known = m_inFont.find(ch);
    if (known != m_inFont.end())
        return known->second;
    const bool has = m_raw.supportsCharacter(uint(ch));
    m_inFont.emplace(ch, has);
    return has;
}

QColor TerminalPainter::colorOf(uint32_t color, bool foreground) const
{
    switch (color & Screen::kKindMask) {
    case Screen::kIndexed:
        return colorTable()[color & 0xFF];
    case Screen::kRgb:
        return QColor(QRgb(color & 0xFFFFFF));
    default:
        return foreground ? foregroundColor() : background();
    }
}

void TerminalPainter::paint(QPainter& p, const TerminalScreen& screen, const Frame& frame) const
{
    const bool anySelected = bool(frame.selected);
    const bool reverse = screen.reverseVideo();
    const int rows = screen.rows();
    const int sbSize = screen.scrollbackSize();
    const int64_t firstKept = screen.scrolledOut() - sbSize;
    p.setClipRect(0, 0, frame.textWidth, frame.height);

    for (int vr = 0; vr < rows; ++vr) {
        const int64_t abs = screen.scrolledOut() - frame.scroll + vr;
        const Screen::Line* line;
        if (abs >= screen.scrolledOut())
            line = &screen.line(int(abs - screen.scrolledOut()));
        else if (abs >= firstKept)
            line = &screen.scrollbackLine(int(abs - firstKept));
        else
            continue;
        const qreal y = vr * m_cellHeight;
        const auto& cells = line->cells;
        const int n = std::min<int>(int(cells.size()), screen.cols());
        int c = 0;
        while (c < n) {
            // A run of cells of one look, drawn with one call.
            const Screen::Cell& first = cells[c];
            const bool sel = anySelected && frame.selected(abs, c);
            QColor fg = colorOf(first.fg, true);
            QColor bg = colorOf(first.bg, false);
            if (first.fg == 0 && reverse)
                fg = background();
            if (first.bg == 0 && reverse)
                bg = foregroundColor();
            if (first.attrs & Screen::Faint)
                fg = QColor((fg.red() + bg.red()) / 2, (fg.green() + bg.green()) / 2, (fg.blue() + bg.blue()) / 2);
            if (first.attrs & Screen::Reverse)
                std::swap(fg, bg);
            if (sel)
                bg = selectionColor();
            // Runs are drawn with the font's own advances, so a character from
            // a fallback font (other widths) is drawn alone in its cell.
            const bool simple =
                first.width == 1 && first.ch < 0x2500 && line->marks.empty() && inTerminalFont(first.ch);
            int end = c + 1;
            if (simple) {
                while (end < n) {
                    const Screen::Cell& x = cells[end];
                    if (x.fg != first.fg || x.bg != first.bg || x.attrs != first.attrs || x.link != first.link
                        || x.width != 1 || x.ch >= 0x2500 || !inTerminalFont(x.ch)
                        || (anySelected && frame.selected(abs, end) != sel))
                        break;
                    ++end;
                }
            } else if (first.width == 2) {
                end = std::min(c + 2, n);
            }
            const QRectF box(c * m_cellWidth, y, (end - c) * m_cellWidth, m_cellHeight);
            if (bg != background())
                p.fillRect(box, bg);
            QString text;
            text.reserve(end - c);
            bool blank = true;
            for (int k = c; k < end; ++k) {
                if (cells[k].width == 0)
                    continue;
                const char32_t ch = cells[k].ch ? cells[k].ch : U' ';
                if (ch != U' ')
                    blank = false;
                Screen::appendChar(text, ch);
                if (!line->marks.empty())
                    for (const auto& m : line->marks)
                        if (m.first == k)
                            text.append(QString::fromUcs4(m.second.data(), qsizetype(m.second.size())));
            }
            if (!blank) {
                const uint8_t a = first.attrs;
                p.setFont((a & Screen::Bold) ? ((a & Screen::Italic) ? m_boldItalic : m_bold)
                                             : ((a & Screen::Italic) ? m_italic : m_font));
                p.setPen(fg);
                p.drawText(QPointF(c * m_cellWidth, y + m_ascent), text);
            }
            if (first.attrs & (Screen::Underline | Screen::DoubleUnderline)) {
                p.setPen(fg);
                const qreal uy = y + m_ascent + 1.5;
                p.drawLine(QPointF(box.left(), uy), QPointF(box.right(), uy));
                if (first.attrs & Screen::DoubleUnderline)
                    p.drawLine(QPointF(box.left(), uy + 2), QPointF(box.right(), uy + 2));
            }
            if (first.link && !(first.attrs & (Screen::Underline | Screen::DoubleUnderline))) {
                // Hyperlinks get a dotted underline.
                QPen dotted(fg, 1, Qt::DotLine);
                p.setPen(dotted);
                const qreal uy = y + m_ascent + 1.5;
                p.drawLine(QPointF(box.left(), uy), QPointF(box.right(), uy));
            }
            if (first.attrs & Screen::Strike) {
                p.setPen(fg);
                const qreal sy = y + m_cellHeight / 2;
                p.drawLine(QPointF(box.left(), sy), QPointF(box.right(), sy));
            }
            c = end;
        }
        // Selected blank tail of the line.
        if (anySelected) {
            for (int k = n; k < screen.cols(); ++k)
                if (frame.selected(abs, k))
                    p.fillRect(QRectF(k * m_cellWidth, y, m_cellWidth, m_cellHeight), selectionColor());
        }
    }

    // The cursor, when its line is in view.
    const int cursorViewRow = screen.cursorRow() + frame.scroll;
    if (screen.cursorVisible() && cursorViewRow < rows && frame.running) {
        const QRectF cell(screen.cursorCol() * m_cellWidth, cursorViewRow * m_cellHeight, m_cellWidth, m_cellHeight);
        if (!frame.focused) {
            p.setPen(caretColor());
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            switch (screen.cursorShape()) {
            case Screen::CursorShape::Underline:
                p.fillRect(QRectF(cell.left(), cell.bottom() - 2, cell.width(), 2), caretColor());
                break;
            case Screen::CursorShape::Bar:
                p.fillRect(QRectF(cell.left(), cell.top(), 2, cell.height()), caretColor());
                break;
            case Screen::CursorShape::Block: {
                p.fillRect(cell, caretColor());
                const Screen::Cell& under =
                    screen.line(screen.cursorRow())
                        .cells.at(std::min<size_t>(size_t(screen.cursorCol()),
                                                   screen.line(screen.cursorRow()).cells.size() - 1));
                if (under.ch) {
                    p.setFont(m_font);
                    p.setPen(background());
                    p.drawText(QPointF(cell.left(), cell.top() + m_ascent), QString::fromUcs4(&under.ch, 1));
                }
                break;
            }
            }
        }
    }
}
