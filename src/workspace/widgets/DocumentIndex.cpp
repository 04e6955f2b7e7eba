// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/DocumentIndex.h"

#include <algorithm>

// Keeps the ascending list of line starts, either by scanning a whole text or by patching the list
// for one edit. line() and edit() search it by bisection, so they depend on that order. Edits must
// arrive in the order they were made, each with offsets of the text as it stood just before it.
void DocumentIndex::rebuild(const QString& text)
{
    m_starts.clear();
    m_starts.append(0);
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i].unicode() == 10)
            m_starts.append(i + 1);
    }
}

int DocumentIndex::line(qsizetype offset) const
{
    // The greatest k whose start is not above the offset.
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), offset);
    return std::max(0, int(it - m_starts.cbegin()) - 1);
}

void DocumentIndex::edit(qsizetype position, qsizetype removed, QStringView inserted)
{
    // A start s follows the line feed at s - 1: the ones whose line feed was
    // removed lie in (position, position + removed].
    const auto first = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    const auto last = std::upper_bound(first, m_starts.end(), position + removed);
    const qsizetype from = first - m_starts.begin();
    const qsizetype to = last - m_starts.begin();
    const qsizetype delta = inserted.size() - removed;
    if (delta != 0) {
        for (qsizetype i = to; i < m_starts.size(); ++i)
            m_starts[i] += delta;
    }
    QList<qsizetype> added;
    const QChar* data = inserted.data();
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (data[i].unicode() == 10)
            added.append(position + i + 1);
    }
    // Replacing the line feed at 2 by two, with starts 0, 3 and 6, first moves the 6 to 7; the
    // added starts are 3 and 4, so 3 overwrites the old entry and 4 is inserted behind it.
    const qsizetype common = std::min<qsizetype>(to - from, added.size());
    for (qsizetype i = 0; i < common; ++i)
        m_starts[from + i] = added[i];
    if (to - from > common)
        m_starts.remove(from + common, to - from - common);
    if (added.size() > common) {
        // The list is joined from three pieces, so the tail is copied once however many lines came
        // in.
        QList<qsizetype> starts;
        starts.reserve(m_starts.size() + added.size() - common);
        starts.append(QList<qsizetype>(m_starts.cbegin(), m_starts.cbegin() + from + common));
        starts.append(QList<qsizetype>(added.cbegin() + common, added.cend()));
        starts.append(QList<qsizetype>(m_starts.cbegin() + from + common, m_starts.cend()));
        m_starts = std::move(starts);
    }
}
