// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QAbstractScrollArea>

#include "workspace/DiffRow.h"

class DiffRowView;

// A scrolling column of diff rows on the text background. Only the rows in
// view have a widget; the widgets are reused as rows scroll in and out, so
// a comparison of 20,000 lines a side scrolls as lightly as a short one.
class DiffRowsView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit DiffRowsView(QWidget* parent = nullptr);

    void setRows(QList<DiffRow> rows);
    const QList<DiffRow>& rows() const { return m_rows; }

    // The widgets of the rows in view, by row position.
    QList<DiffRowView*> visibleRowViews() const;
    // The top of a row inside the content, and the content height.
    qreal rowTop(int index) const;
    qreal contentHeight() const;

    static constexpr qreal verticalInset = 4;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void updateScrollBars();
    void placeRows();

    QList<DiffRow> m_rows;
    QList<qreal> m_tops; // one per row, and the content end
    qreal m_contentWidth = 0;
    QHash<int, DiffRowView*> m_active;
    QList<DiffRowView*> m_spare;
};
