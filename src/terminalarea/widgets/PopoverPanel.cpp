// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/PopoverPanel.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "terminalarea/widgets/TerminalAreaLook.h"

// Shows a widget in a small popup window next to an anchor and keeps popups within the anchor's
// surroundings. The constructor prepares a frame that deletes itself on close; open() then adds
// the content, sizes the panel, places it and gives the content the focus. Hiding it emits
// closed(). Both open() and the KeepInside event filter take their limits from room(), the filter
// serving popups that other code places.
PopoverPanel::PopoverPanel(QWidget* anchor) : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

void PopoverPanel::open(QWidget* content)
{
    layout()->addWidget(content);
    // The size must be settled before placing, since the position is computed from width() and
    // height().
    adjustSize();
    if (m_anchor) {
        const QPoint top = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, 0));
        const QPoint bottom = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
        QPoint at(top.x() - width() / 2, top.y() - height() - 4);
        const QRect room = PopoverPanel::room(m_anchor, size());
        if (room.isValid() && at.y() < room.top())
            at.setY(bottom.y() + 4);
        if (room.isValid()) {
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        }
        move(at);
    }
    show();
    content->setFocus(Qt::PopupFocusReason);
}

QRect PopoverPanel::room(const QWidget* anchor, const QSize& size)
{
    const QScreen* screen = anchor->screen();
    const QRect desk = screen ? screen->availableGeometry() : QRect();
    const QWidget* window = anchor->window();
    QRect room = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : desk;
    if (desk.isValid())
        room = room.intersected(desk);
    // Falls back to the screen if either dimension is too small: a panel 342 wide does not fit a
    // window 300 wide, however tall that is.
    if (room.width() < size.width() || room.height() < size.height())
        room = desk;
    return room;
}

namespace {

// Moves its popup back inside its anchor's room once the popup is placed.
class KeepInside final : public QObject
{
public:
    // The popup owns the filter, so the two are destroyed together and callers keep no pointer.
    KeepInside(QWidget* popup, QWidget* anchor) : QObject(popup), m_anchor(anchor) { popup->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* popup = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && m_anchor && watched == parent()) {
            const QRect room = PopoverPanel::room(m_anchor, popup->size());
            if (room.isValid()) {
                QPoint at = popup->pos();
                // right() is the last pixel inside, hence the + 1: a room from 0 to 999 and a
                // popup 200 wide allow x up to 800. The max keeps the bounds in order when the
                // popup is larger than the room, which pins it to the left edge.
                at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - popup->width())));
                at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - popup->height())));
                if (at != popup->pos())
                    popup->move(at);
            }
        }
        // The event is never consumed, so the popup still handles its own show.
        return false;
    }

private:
    QPointer<QWidget> m_anchor;
};

} // namespace

void PopoverPanel::keepInside(QWidget* popup, QWidget* anchor)
{
    if (popup && anchor)
        new KeepInside(popup, anchor);
}

void PopoverPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Emitting here covers every way of closing, Escape and an outside click alike, while the panel
// still exists.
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
    // An outline drawn with a 1-pixel pen reaches one pixel beyond the rectangle, hence the - 1.
    // The layout's margin of 1 keeps the content off this border.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
