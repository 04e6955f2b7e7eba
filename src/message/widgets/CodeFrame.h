// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// The look both code-block views share: the header row with the block's
// title and "Copiar", its caption type, and the rounded frame with the
// header's band.
namespace CodeFrame {

QFont captionFont(QFont::Weight weight = QFont::Normal);
QColor withAlpha(QColor colour, qreal alpha);

struct Header
{
    QWidget* bar = nullptr;
    QLabel* title = nullptr;
    QToolButton* copy = nullptr; // "Copiar": the caller connects it
};
Header header(QWidget* parent, const QString& title);

// Paints the frame of `block`, whose header ends at `headerBottom`.
void paint(QWidget* block, int headerBottom);

} // namespace CodeFrame
