// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ProminentButton.h"

#include <QPainter>
#include <QPainterPath>

#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/BlueLook.h"

// Draws a push button entirely by hand, while QPushButton still handles clicks, focus and the
// pressed state. The size hint measures the same font and text that the paint step uses, so a
// changed font or label needs no other adjustment.
ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(ToolLook::body());
    setAccessibleName(text);
}

QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 14 pixels on each side of the text and a height of at least 24: a font 12 high gives
    // 24, one 17 high gives 27.
    return {metrics.horizontalAdvance(text()) + 28, std::max(24, metrics.height() + 10)};
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel border falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 6, 6);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.fillPath(path, BlueLook::fill(isDown()));
    painter.setPen(QPen(QBrush(BlueLook::border()), 1));
    painter.drawPath(path);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // One pixel further in with the radius reduced by one, which keeps the focus ring parallel
        // to the border.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
    }
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
