// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPushButton>

#include "app/widgets/TerminalAreaLook.h"

// The prominent (blue) text button of the terminal area. It stands in for
// the shared BlueButtonStyle until that look is in the tree: every
// prominent button here is made by this one function, so it is the one
// place to switch over.
inline QPushButton* makeProminentButton(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(QIcon(TerminalAreaLook::symbol(symbol, 16, Qt::white, 2.0)), text, parent);
    b->setDefault(true);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #0a84ff; color: white; border: none;"
                                    " border-radius: 6px; padding: 5px 14px; }"
                                    "QPushButton:pressed { background: #0869d0; }"
                                    "QPushButton:focus { border: 2px solid #7fbfff; }"));
    return b;
}
