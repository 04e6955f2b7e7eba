// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/RoundedPanel.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

#include "devtools/widgets/ToolLook.h"

// Drawn over the content: the window colour outside the rounded outline and
// the outline itself. Only a band along the edges is part of the widget, so
// the content underneath keeps its clicks and its repaints stay its own.
class RoundedPanel::Outline : public QWidget
{
public:
    // The band lies above the content, so it must take neither clicks nor keyboard focus from it.
    Outline(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Fits the overlay to the panel and limits it to a two-pixel frame plus a square at each
    // corner. With a radius of 8 the squares are 9 by 9, enough to hold the whole curve.
    void place(const QRect& rect)
    {
        // Comes first, because rect(), width() and height() below must already give the new size.
        setGeometry(rect);
        const int r = int(m_radius) + 1;
        QRegion band = QRegion(this->rect()) - QRegion(this->rect().adjusted(2, 2, -2, -2));
        const int w = width(), h = height();
        band += QRegion(0, 0, r, r) + QRegion(w - r, 0, r, r) + QRegion(0, h - r, r, r) + QRegion(w - r, h - r, r, r);
        setMask(band);
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath inside;
        inside.addRoundedRect(outline, m_radius, m_radius);
        QPainterPath outside;
        outside.addRect(rect());
        // Covers the content's square corners with the window colour, so the panel is expected to
        // stand on a background of that colour.
        painter.fillPath(outside.subtracted(inside), palette().color(QPalette::Window));
        painter.setPen(QPen(ToolLook::separator(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inside);
    }

private:
    qreal m_radius;
};

RoundedPanel::RoundedPanel(qreal radius, bool filled, bool clipContent, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_filled(filled)
{
    // The outline is not placed here; the first resizeEvent() gives it its geometry and mask.
    if (clipContent)
        m_outline = new Outline(radius, this);
}

// Paints beneath the children. With clipped content the overlay draws the same outline again, as
// the content may cover this one.
void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ToolLook::separator(palette()), 1));
    painter.setBrush(m_filled ? QBrush(ToolLook::rowFill(palette())) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(outline, m_radius, m_radius);
}

void RoundedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_outline)
        m_outline->place(rect());
}

// A new child is stacked on top of its siblings, so the overlay is raised again. While the overlay
// itself is being constructed, m_outline is still null and the check skips it.
void RoundedPanel::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (m_outline && event->type() == QEvent::ChildAdded)
        m_outline->raise();
}
