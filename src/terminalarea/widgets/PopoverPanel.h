// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QPointer>

// A small panel anchored to a button: a Qt::Popup window, closed by Escape
// or a click outside. It opens above its anchor when there is room, else
// below it, inside the anchor's window (the screen when the window is too
// small for it), and deletes itself when closed.
class PopoverPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit PopoverPanel(QWidget* anchor);
    // Shows the panel at its anchor with `content` inside.
    void open(QWidget* content);
    QWidget* anchor() const { return m_anchor; }
    // The room a popup of `anchor` stays in: the anchor's window on the
    // screen, or the screen when `size` does not fit in the window.
    static QRect room(const QWidget* anchor, const QSize& size);
    // Keeps `popup` (a menu) inside room() each time it shows.
    static void keepInside(QWidget* popup, QWidget* anchor);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
};
