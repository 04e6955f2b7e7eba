// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalSnapshot.h"

#include <algorithm>
#include <utility>

namespace {

// Holds the reader's copy of a terminal screen, renewed by swapping whole frames in instead of
// copying them. New scroll-back lines go into a ring of fixed capacity, and link targets are
// appended to a table that ids index from 1. Rows and indexes outside what is held read as one
// shared blank line, so a size set before its lines arrive can already be read.
const TerminalSnapshot::Line& emptyLine()
{
    static const TerminalSnapshot::Line line;
    return line;
}

} // namespace

TerminalSnapshot::TerminalSnapshot(int rows, int cols, int scrollbackLines) : m_sb(size_t(std::max(scrollbackLines, 0)))
{
    m_shown.rows = std::max(rows, 1);
    m_shown.cols = std::max(cols, 1);
    m_shown.lines.resize(size_t(m_shown.rows));
    for (Line& l : m_shown.lines)
        l.cells.assign(size_t(m_shown.cols), Cell{});
}

void TerminalSnapshot::take(TerminalScreen::Frame& frame, bool keepSize)
{
    const int rows = m_shown.rows;
    const int cols = m_shown.cols;
    // The lines replaced go back with the frame, as room for the next ones.
    std::swap(m_shown, static_cast<TerminalScreen::Shown&>(frame));
    // The swap brought in the frame's size. Putting the asked-for size back can leave rows and the
    // number of lines apart, which is why line() checks both.
    if (keepSize) {
        m_shown.rows = rows;
        m_shown.cols = cols;
    }
    const int capacity = int(m_sb.size());
    if (frame.sbReset)
        m_sbHead = m_sbCount = 0;
    // Lines pulled back leave at the newest end, so the head stays. This comes before the
    // additions, which would otherwise be the ones dropped.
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
            // When full, the oldest slot is reused: with capacity 3 and head 0, the line lands in
            // slot 0 and head becomes 1.
            m_sbHead = (m_sbHead + 1) % capacity;
        }
        // The line replaced goes back with the frame, as room for a new one.
        std::swap(*slot, from);
    }
    frame.sbCount = frame.sbHead = 0;
    frame.sbReset = false;
    frame.sbPulledBack = 0;
    // Ids are positions in this table, so targets are only ever appended, in order.
    m_links.insert(m_links.end(), std::make_move_iterator(frame.links.begin()),
                   std::make_move_iterator(frame.links.end()));
    frame.links.clear();
    m_changed = m_changed || frame.changed;
    ++m_generation;
}

void TerminalSnapshot::copyScreen(TerminalSnapshot& into) const
{
    TerminalScreen::Shown& to = into.m_shown;
    to.lines.resize(m_shown.lines.size());
    for (size_t r = 0; r < m_shown.lines.size(); ++r)
        to.lines[r].copy(m_shown.lines[r]);
    to.rows = m_shown.rows;
    to.cols = m_shown.cols;
    to.scrolledOut = m_shown.scrolledOut;
    to.cursor = m_shown.cursor;
    to.alt = m_shown.alt;
    to.reverse = m_shown.reverse;
    to.mouse = m_shown.mouse;
    to.title = m_shown.title;
    into.m_sbHead = into.m_sbCount = 0;
    // Lets a reader tell which state the copy shows.
    into.m_generation = m_generation;
}

void TerminalSnapshot::setSize(int rows, int cols)
{
    m_shown.rows = std::max(rows, 1);
    m_shown.cols = std::max(cols, 1);
    ++m_generation;
}

const TerminalSnapshot::Line& TerminalSnapshot::line(int row) const
{
    if (row < 0 || row >= m_shown.rows || row >= int(m_shown.lines.size()))
        return emptyLine();
    return m_shown.lines[size_t(row)];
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
