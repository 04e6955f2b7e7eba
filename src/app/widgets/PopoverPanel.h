// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QPointer>

// A small panel anchored to a button: a Qt::Popup window, closed by Escape
// or a click outside. It opens above its anchor when there is room on the
// screen, else below it, and deletes itself when closed.
class PopoverPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit PopoverPanel(QWidget* anchor);
    // Shows the panel at its anchor with `content` inside.
    void open(QWidget* content);
    QWidget* anchor() const { return m_anchor; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
};
