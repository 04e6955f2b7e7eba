// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPushButton>

// The prominent (blue) text button of the terminal area. It stands in for
// the shared BlueButtonStyle until that look is in the tree: every
// prominent button here is made by this one function, so it is the one
// place to switch over.
inline QPushButton* makeProminentButton(const QIcon& icon, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(icon, text, parent);
    b->setDefault(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::ButtonText, pal.color(QPalette::HighlightedText));
    b->setPalette(pal);
    return b;
}
