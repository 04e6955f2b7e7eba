// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/DiffRowsView.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/DiffRowView.h"

// Shows a list of diff rows as a scrolling column in which widgets exist just for the rows that
// meet the viewport. setRows() computes the row tops once into m_tops, an ascending list with one
// entry more than there are rows. updateScrollBars() takes its ranges from that list and
// placeRows() searches it for the rows to show. Scrolling and resizing lead back to placeRows(),
// which moves widgets between m_active, keyed by row position, and m_spare. The list holds one
// entry from the start, since contentHeight() reads its last element even when there are no rows.
DiffRowsView::DiffRowsView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus); // arrows and page keys scroll
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(tr("Diferencias"));
    m_tops = {verticalInset};
}

void DiffRowsView::setRows(QList<DiffRow> rows)
{
    m_rows = std::move(rows);
    // These widgets still show rows of the former list under the same keys, so they all become
    // spare and get setRow() again when reused.
    for (DiffRowView* view : std::as_const(m_active)) {
        view->hide();
        m_spare.append(view);
    }
    m_active.clear();
    // The heights depend only on the kind: one sum over the rows.
    qreal heights[6];
    // The table is indexed by the kind's integer value, so kinds must stay within 0 to 5.
    for (int k = 0; k < 6; ++k)
        heights[k] = DiffRowView::rowHeight(DiffRow::Kind(k));
    m_tops.resize(m_rows.size() + 1);
    qreal y = verticalInset;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        y += heights[int(m_rows[i].kind)];
        longest = std::max(longest, m_rows[i].text.size());
    }
    m_tops[m_rows.size()] = y;
    const qreal advance = QFontMetricsF(TypeScale::monoCallout()).horizontalAdvance(QLatin1Char('M'));
    m_contentWidth = DiffRowView::textX(DiffRow::Kind::same) + qreal(longest) * advance + 12;
    // Resetting a bar can reach placeRows() at once through scrollContentsBy(), so the rows, tops
    // and width must be complete by now.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    placeRows();
}

qreal DiffRowsView::rowTop(int index) const
{
    return m_tops.value(index, 0);
}

qreal DiffRowsView::contentHeight() const
{
    return m_tops.last() + verticalInset;
}

QList<DiffRowView*> DiffRowsView::visibleRowViews() const
{
    QList<int> keys = m_active.keys();
    std::sort(keys.begin(), keys.end());
    QList<DiffRowView*> out;
    for (int k : keys)
        out.append(m_active.value(k));
    return out;
}

void DiffRowsView::updateScrollBars()
{
    const QSize size = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - size.height()));
    verticalScrollBar()->setPageStep(size.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentWidth)) - size.width()));
    horizontalScrollBar()->setPageStep(size.width());
    horizontalScrollBar()->setSingleStep(20);
}

void DiffRowsView::placeRows()
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int dx = horizontalScrollBar()->value();
    // The rows that meet [top, bottom).
    const auto firstIt = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, qreal(top));
    // The search finds the first top above the scroll value, and the row before it is the one at
    // the edge. With tops 4, 24 and 44, a scroll of 24 finds index 2 and gives row 1; a scroll of
    // 0 finds index 0, which max() keeps from becoming -1.
    const int first = std::max(0, int(firstIt - m_tops.cbegin()) - 1);
    int last = first;
    while (last < m_rows.size() && m_tops[last] < bottom)
        ++last;

    for (auto it = m_active.begin(); it != m_active.end();) {
        if (it.key() < first || it.key() >= last) {
            it.value()->hide();
            m_spare.append(it.value());
            it = m_active.erase(it);
        } else {
            ++it;
        }
    }
    const int width = std::max(viewport()->width(), int(std::ceil(m_contentWidth)));
    for (int i = first; i < last; ++i) {
        DiffRowView* view = m_active.value(i);
        if (!view) {
            view = m_spare.isEmpty() ? new DiffRowView(viewport()) : m_spare.takeLast();
            view->setRow(m_rows[i]);
            m_active.insert(i, view);
        }
        // The height is the difference of two rounded tops, so neighbours meet without gap or
        // overlap: tops 4, 24.5 and 45 round to 4, 25 and 45, giving heights 21 and 20.
        view->setGeometry(-dx, int(std::lround(m_tops[i])) - top, width,
                          int(std::lround(m_tops[i + 1]) - std::lround(m_tops[i])));
        view->show();
    }
}

void DiffRowsView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeRows();
}

void DiffRowsView::scrollContentsBy(int, int)
{
    placeRows();
}

void DiffRowsView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        for (DiffRowView* view : std::as_const(m_active))
            view->update();
    }
}
