// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/PlaceholderView.h"

// Keeps the size it is given for sizeHint() and paints nothing.
PlaceholderView::PlaceholderView(QSize size, QWidget* parent) : QWidget(parent), m_size(size) {}
