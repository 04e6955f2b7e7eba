// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's rings of lines: the main and alternate screens, whose
// origin moves instead of their lines when the whole screen scrolls, and
// the scroll-back, which keeps each line trimmed to its used cells.
#include "terminals/TerminalScreen.h"

#include <algorithm>

#include <vterm.h>

#include "terminals/TerminalScreenParts.h"

namespace {

const TerminalScreen::Line& emptyLine()
{
    static const TerminalScreen::Line line;
    return line;
}

} // namespace

void TerminalScreen::resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == m_rows && cols == m_cols)
        return;
    const bool shrinks = rows < m_rows;
    syncCursor(); // the resize moves libvterm's cursor from where it stands
    vterm_set_size(m_vt, rows, cols);
    // At once: a sequence of the program that a read cut off is held back
    // (m_held), so these reach libvterm between whole sequences.
    if (shrinks)
        resetMargins();
    keepCursorInside();
}

TerminalScreen::Line& TerminalScreen::lineAt(int row)
{
    // row and the origin are both below m_rows: no division needed.
    if (m_alt) {
        const int at = m_altTop + row;
        return m_altLines[size_t(at >= m_rows ? at - m_rows : at)];
    }
    const int at = m_mainTop + row;
    return m_main[size_t(at >= m_rows ? at - m_rows : at)];
}

const TerminalScreen::Line& TerminalScreen::line(int row) const
{
    if (row < 0 || row >= m_rows)
        return emptyLine();
    return const_cast<TerminalScreen*>(this)->lineAt(row);
}

const TerminalScreen::Line& TerminalScreen::scrollbackLine(int index) const
{
    if (index < 0 || index >= m_sbCount)
        return emptyLine();
    return m_sb[(m_sbHead + index) % m_sbCapacity];
}

void TerminalScreen::clearLine(Line& line, int from, int to, uint32_t bg)
{
    if (int(line.cells.size()) != m_cols)
        line.cells.resize(m_cols);
    from = std::max(from, 0);
    to = std::min(to, m_cols);
    if (from >= to)
        return;
    // A wide character cut in half by the erase loses its other half too.
    if (from > 0 && line.cells[from].width == 0)
        line.cells[from - 1] = Cell{0, 0, line.cells[from - 1].bg, 0, 1, 0};
    if (to < m_cols && line.cells[to].width == 0)
        line.cells[to] = Cell{0, 0, line.cells[to].bg, 0, 1, 0};
    TerminalScreenParts::fillCells(line.cells.data() + from, size_t(to - from), Cell{0, 0, bg, 0, 1, 0});
    if (to == m_cols)
        line.wrapped = false;
    if (!line.marks.empty())
        std::erase_if(line.marks, [from, to](const auto& m) { return m.first >= from && m.first < to; });
}

void TerminalScreen::mendWide(Line& line, int from, int to)
{
    std::vector<Cell>& cells = line.cells;
    from = std::max(from, 0);
    to = std::min(to, int(cells.size()));
    for (int c = from; c < to; ++c) {
        const bool orphanRight = cells[c].width == 0 && (c == 0 || cells[c - 1].width != 2);
        const bool orphanLeft = cells[c].width == 2 && (c + 1 >= int(cells.size()) || cells[c + 1].width != 0);
        if (orphanRight || orphanLeft) {
            cells[c] = Cell{0, 0, cells[c].bg, 0, 1, 0};
            TerminalScreenParts::eraseMark(line, c);
        }
    }
}

int TerminalScreen::pushScrollback(const Line& line)
{
    ++m_scrolledOut;
    if (m_sbCapacity == 0 && m_logCapacity == 0)
        return int(line.cells.size());
    // Trailing blank cells with the default background are not kept.
    const int used = TerminalScreenParts::usedCells(line.cells.data(), int(line.cells.size()));
    logScrolled(line, used);
    if (m_sbCapacity == 0)
        return used;
    Line* slot;
    if (m_sbCount < m_sbCapacity) {
        slot = &m_sb[(m_sbHead + m_sbCount) % m_sbCapacity];
        ++m_sbCount;
    } else {
        slot = &m_sb[m_sbHead];
        m_sbHead = (m_sbHead + 1) % m_sbCapacity;
    }
    slot->copy(line, used);
    return used;
}

void TerminalScreen::fitBuffers(int rows, int cols, int pullBack)
{
    auto refit = [&](std::vector<Line>& lines, int& top, int dropTop, int pull) {
        std::vector<Line> out;
        out.reserve(rows);
        for (int i = m_sbCount - pull; i < m_sbCount; ++i)
            out.push_back(m_sb[(m_sbHead + i) % m_sbCapacity]);
        for (int r = dropTop; r < m_rows && int(out.size()) < rows; ++r)
            out.push_back(std::move(lines[(top + r) % m_rows]));
        while (int(out.size()) < rows)
            out.emplace_back();
        for (Line& l : out) {
            if (int(l.cells.size()) > cols) {
                // A wide character cut by the new edge goes.
                if (cols > 0 && l.cells[cols - 1].width == 2)
                    l.cells[cols - 1] = Cell{};
                std::erase_if(l.marks, [cols](const auto& m) { return m.first >= cols; });
            }
            l.cells.resize(cols, Cell{});
        }
        lines = std::move(out);
        top = 0;
    };
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    const int drop = (rows < m_rows && cursor.row >= rows) ? cursor.row - rows + 1 : 0;
    refit(m_main, m_mainTop, m_alt ? 0 : drop, pullBack);
    refit(m_altLines, m_altTop, m_alt ? drop : 0, 0);
    m_sbCount -= pullBack;
    m_scrolledOut -= pullBack;
    logPulledBack(pullBack);
    m_rows = rows;
    m_cols = cols;
}

void TerminalScreen::keepForHandOver(int capacity)
{
    m_logCapacity = std::max(capacity, 0);
    m_log.assign(size_t(m_logCapacity), Line{});
    m_logHead = m_logCount = 0;
    // The copy starts from nothing: what the scroll-back holds now goes over.
    m_logReset = true;
    m_logPulledBack = 0;
    for (int i = std::max(0, m_sbCount - m_logCapacity); i < m_sbCount; ++i) {
        const Line& line = m_sb[(m_sbHead + i) % m_sbCapacity];
        logScrolled(line, int(line.cells.size()));
    }
    m_linksHanded = 0;
}

void TerminalScreen::logScrolled(const Line& line, int used)
{
    if (m_logCapacity == 0)
        return;
    Line* slot;
    if (m_logCount < m_logCapacity) {
        slot = &m_log[size_t((m_logHead + m_logCount) % m_logCapacity)];
        ++m_logCount;
    } else {
        // A whole scroll-back of new lines: the copy's old ones all go.
        slot = &m_log[size_t(m_logHead)];
        m_logHead = (m_logHead + 1) % m_logCapacity;
        m_logReset = true;
        m_logPulledBack = 0;
    }
    slot->copy(line, used);
}

void TerminalScreen::logCleared()
{
    m_logHead = m_logCount = 0;
    m_logReset = true;
    m_logPulledBack = 0;
}

void TerminalScreen::logPulledBack(int lines)
{
    if (m_logCapacity == 0)
        return;
    // The newest lines waiting go first; the rest were handed over already.
    const int fromLog = std::min(lines, m_logCount);
    m_logCount -= fromLog;
    m_logPulledBack += lines - fromLog;
}

void TerminalScreen::handOver(Frame& frame)
{
    frame.rows = m_rows;
    frame.cols = m_cols;
    frame.lines.resize(size_t(m_rows));
    for (int r = 0; r < m_rows; ++r)
        frame.lines[size_t(r)].copy(lineAt(r));
    std::swap(frame.sbAdded, m_log);
    if (int(m_log.size()) != m_logCapacity)
        m_log.resize(size_t(m_logCapacity));
    frame.sbReset = m_logReset;
    frame.sbPulledBack = m_logPulledBack;
    frame.sbHead = m_logHead;
    frame.sbCount = m_logCount;
    m_logReset = false;
    m_logPulledBack = 0;
    m_logHead = m_logCount = 0;
    frame.scrolledOut = m_scrolledOut;
    frame.cursor = cursor();
    frame.alt = m_alt;
    frame.reverse = m_reverse;
    frame.mouse = m_mouse;
    frame.title = m_title;
    frame.links.assign(m_links.begin() + std::ptrdiff_t(m_linksHanded), m_links.end());
    m_linksHanded = m_links.size();
    frame.changed = m_changed;
    m_changed = false;
}
