// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ToolButtons.h"

#include <QToolButton>

#include "ui/widgets/Symbols.h"

// Builds icon-only buttons whose help text doubles as tool tip and accessible name. icon creates a
// flat tool button and hands it to setUp, which also serves buttons made elsewhere.
QToolButton* ToolButtons::icon(const QString& symbol, const QString& help, QWidget* parent, int iconSize,
                               Qt::FocusPolicy focus)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    setUp(button, symbol, help, focus);
    if (iconSize > 0)
        button->setIconSize(QSize(iconSize, iconSize));
    return button;
}

void ToolButtons::setUp(QAbstractButton* button, const QString& symbol, const QString& help, Qt::FocusPolicy focus)
{
    // An empty symbol leaves the icon the button already has.
    if (!symbol.isEmpty())
        button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(focus);
}
