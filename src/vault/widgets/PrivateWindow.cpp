// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/PrivateWindow.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kMark[] = "quorvantelPrivate";

} // namespace

PrivateWindow::Protection PrivateWindow::available()
{
    // Neither the X server nor the Wayland compositors let a client keep its
    // window out of a capture.
    return Protection::unsupported;
}

PrivateWindow::Protection PrivateWindow::protect(QWidget* widget)
{
    if (!widget)
        return Protection::unsupported;
    widget->window()->setProperty(kMark, true);
    return available();
}

bool PrivateWindow::isMarked(const QWidget* widget)
{
    return widget && widget->window()->property(kMark).toBool();
}
