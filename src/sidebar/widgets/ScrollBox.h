// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

class QAbstractItemView;

// A list box of the sidebar: up to `limit` rows it is exactly as tall as
// its rows and never scrolls; more rows give a box of the fixed `height`
// with its own slim bar (track and thumb from ScrollBoxGeometry) over its
// trailing edge. A drag on the bar scrolls to the row it aims at; a change
// of the selection scrolls the least amount that shows the selected row
// (never when the box first appears), eased over 0.15 s.
class ScrollBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollBox)

public:
    ScrollBox(QAbstractItemView* view, int limit, int height, QWidget* parent = nullptr);
    ~ScrollBox() override;

    void setLimits(int limit, int height);
    QAbstractItemView* view() const { return m_view; }

    // The ids of the rows, top to bottom (for the drag target), and the
    // selected one.
    void setIds(const QStringList& ids, const std::optional<QString>& selected);
    // For a long list: the ids are read from the view's model (the data of
    // `role`) when a drag or a scroll needs them, and only the selection is
    // handed over.
    void setIdRole(int role);
    void setSelected(const std::optional<QString>& selected);

    bool scrolls() const;
    bool hasBar() const;
    double boxHeight() const;
    double rowsHeight() const;
    double rowsTop() const;
    QRect barRect() const;
    double thumbHeight() const;
    // Where a drag at `y` (bar coordinates) lands: scrolls there.
    void dragTo(double y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Bar;
    void relayout();
    void scrollToId(const QString& id, double anchor);
    QStringList ids() const;
    int rowOf(const QString& id) const;
    void selectionMoved(const std::optional<QString>& before);
    // Eases the view's scroll to `value` over 0.15 s.
    void easeTo(int value);

    QAbstractItemView* m_view;
    Bar* m_bar;
    int m_limit;
    int m_height;
    QStringList m_ids;
    std::optional<QString> m_selected;
    bool m_appeared = false;
    int m_idRole = -1;
    QSizeF m_barShown; // the rows' and the box's height the bar last showed
    class QVariantAnimation* m_ease = nullptr;
};
