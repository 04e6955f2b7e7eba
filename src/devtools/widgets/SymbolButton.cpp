// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/SymbolButton.h"

#include <QEvent>

#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/TypeScale.h"

// Builds the button once from its symbol and text, then redraws just the icon when the palette
// changes. The symbol name is kept in m_symbol because the icon is a tinted picture that has to be
// made again for new colours.
SymbolButton::SymbolButton(const QString& symbol, const QString& text, QWidget* parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (text.isEmpty()) {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QString shown = text;
        // A single & would mark a keyboard shortcut in Qt, so "A & B" is set as "A && B" and shows
        // as written; the accessible name keeps the plain text.
        setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
        setAccessibleName(text);
    }
    setFont(TypeScale::caption());
    setIconSize(QSize(13, 13));
    applyIcon();
}

void SymbolButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcon();
}

void SymbolButton::applyIcon()
{
    setIcon(ToolLook::symbolIcon(m_symbol, palette(), 13));
}
