// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QWidget>

// The badge that follows the pointer while a pane is dragged: the move
// symbol, white, on a 72 × 72 blue rounded square with a light border and a
// shadow below. It takes no clicks; the widget is larger than the square to
// hold the shadow, and centreOn() puts the square's centre on a point of
// its parent.
class MoveBadge final : public QWidget
{
    Q_OBJECT
public:
    explicit MoveBadge(QWidget* parent = nullptr);
    void centreOn(QPointF point);
    // The square, in the widget.
    static QRectF square();

protected:
    void paintEvent(QPaintEvent* event) override;
};
