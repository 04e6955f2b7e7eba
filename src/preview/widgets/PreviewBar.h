// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QWidget>

// The thin bar over an image or a player, on the palette's bar colour with
// a hairline along its lower edge.
class PreviewBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A bundled symbol at `size` points painted in one colour; null for a name
// that is not bundled.
QPixmap tintedSymbol(const QString& name, int size, const QColor& colour, qreal dpr);
