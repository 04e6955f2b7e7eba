// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The content of a window whose own view is not part of this build yet: an
// empty area of the given size (sized to it, when `fixed`).
class PlaceholderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderView)

public:
    PlaceholderView(QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};
