// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/DocumentIndex.h"

#include <algorithm>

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
