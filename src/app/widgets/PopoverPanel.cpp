// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/PopoverPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/widgets/TerminalAreaLook.h"

// Shows one content widget in a frameless popup placed by its anchor. The constructor makes the
// layout, open() fills, sizes, places and shows the panel, and closing hides it, which emits
// closed() before the deletion Qt schedules. A panel serves one opening.
PopoverPanel::PopoverPanel(QWidget* anchor) : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

void PopoverPanel::open(QWidget* content)
{
    layout()->addWidget(content);
    // The size must be settled first, since the position is worked out from width() and height().
    adjustSize();
    if (m_anchor) {
        const QPoint top = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, 0));
        const QPoint bottom = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
        // An anchor 40 wide at (100, 500) and a 200 by 120 panel give (20, 376).
        QPoint at(top.x() - width() / 2, top.y() - height() - 4);
        const QScreen* screen = m_anchor->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        if (room.isValid() && at.y() < room.top())
            at.setY(bottom.y() + 4);
        if (room.isValid()) {
            // A panel wider than the screen starts at the left edge; std::max keeps the clamp's
            // bounds in order.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        }
        move(at);
    }
    show();
    content->setFocus(Qt::PopupFocusReason);
}

void PopoverPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PopoverPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

void PopoverPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TerminalAreaLook::windowBackground(this));
    p.setPen(TerminalAreaLook::alpha(TerminalAreaLook::primary(this), 0.2));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
