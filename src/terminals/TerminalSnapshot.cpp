// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalSnapshot.h"

#include <algorithm>
#include <utility>

namespace {

const TerminalSnapshot::Line& emptyLine()
{
    static const TerminalSnapshot::Line line;
    return line;
}

} // namespace

TerminalSnapshot::TerminalSnapshot(int rows, int cols, int scrollbackLines)
    : m_rows(std::max(rows, 1)), m_cols(std::max(cols, 1)), m_sb(size_t(std::max(scrollbackLines, 0)))
{
    m_lines.resize(size_t(m_rows));
    for (Line& l : m_lines)
        l.cells.assign(size_t(m_cols), Cell{});
}

void TerminalSnapshot::take(TerminalScreen::Frame& frame, bool keepSize)
{
    if (!keepSize) {
        m_rows = frame.rows;
        m_cols = frame.cols;
    }
    std::swap(m_lines, frame.lines);
    const int capacity = int(m_sb.size());
    if (frame.sbReset)
        m_sbHead = m_sbCount = 0;
    m_sbCount -= std::min(frame.sbPulledBack, m_sbCount);
    const int added = int(frame.sbAdded.size());
    for (int i = 0; i < frame.sbCount && capacity > 0; ++i) {
        Line& from = frame.sbAdded[size_t((frame.sbHead + i) % added)];
        Line* slot;
        if (m_sbCount < capacity) {
            slot = &m_sb[size_t((m_sbHead + m_sbCount) % capacity)];
            ++m_sbCount;
        } else {
            slot = &m_sb[size_t(m_sbHead)];
            m_sbHead = (m_sbHead + 1) % capacity;
        }
        // The line replaced goes back with the frame, as room for a new one.
        std::swap(*slot, from);
    }
    frame.sbCount = frame.sbHead = 0;
    frame.sbReset = false;
    frame.sbPulledBack = 0;
    m_scrolledOut = frame.scrolledOut;
    m_cursorRow = frame.cursorRow;
    m_cursorCol = frame.cursorCol;
    m_cursorVisible = frame.cursorVisible;
    m_cursorBlink = frame.cursorBlink;
    m_cursorShape = frame.cursorShape;
    m_alt = frame.alt;
    m_reverse = frame.reverse;
    m_mouse = frame.mouse;
    m_title = frame.title;
    m_links.insert(m_links.end(), std::make_move_iterator(frame.links.begin()),
                   std::make_move_iterator(frame.links.end()));
    frame.links.clear();
    m_changed = m_changed || frame.changed;
    ++m_generation;
}

void TerminalSnapshot::copyScreen(TerminalSnapshot& into) const
{
    into.m_rows = m_rows;
    into.m_cols = m_cols;
    into.m_lines.resize(m_lines.size());
    for (size_t r = 0; r < m_lines.size(); ++r) {
        const Line& from = m_lines[r];
        Line& to = into.m_lines[r];
        to.cells.assign(from.cells.begin(), from.cells.end());
        to.marks = from.marks;
        to.wrapped = from.wrapped;
    }
    into.m_sbHead = into.m_sbCount = 0;
    into.m_scrolledOut = m_scrolledOut;
    into.m_cursorRow = m_cursorRow;
    into.m_cursorCol = m_cursorCol;
    into.m_cursorVisible = m_cursorVisible;
    into.m_cursorBlink = m_cursorBlink;
    into.m_cursorShape = m_cursorShape;
    into.m_alt = m_alt;
    into.m_reverse = m_reverse;
    into.m_mouse = m_mouse;
    into.m_title = m_title;
    into.m_generation = m_generation;
}

void TerminalSnapshot::setSize(int rows, int cols)
{
    m_rows = std::max(rows, 1);
    m_cols = std::max(cols, 1);
    ++m_generation;
}

const TerminalSnapshot::Line& TerminalSnapshot::line(int row) const
{
    if (row < 0 || row >= m_rows || row >= int(m_lines.size()))
        return emptyLine();
    return m_lines[size_t(row)];
}

const TerminalSnapshot::Line& TerminalSnapshot::scrollbackLine(int index) const
{
    if (index < 0 || index >= m_sbCount)
        return emptyLine();
    return m_sb[size_t((m_sbHead + index) % int(m_sb.size()))];
}

QString TerminalSnapshot::link(uint16_t id) const
{
    if (id == 0 || id > m_links.size())
        return {};
    return m_links[id - 1];
}

bool TerminalSnapshot::takeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}
