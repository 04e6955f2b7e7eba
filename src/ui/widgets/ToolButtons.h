// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QAbstractButton;
class QString;
class QToolButton;
class QWidget;

// The icon buttons of the bars (the code workspace's side bar, the vault's
// list, the find bar of a text, the image viewer's bar): one symbol, no text,
// its help as the tool tip and as the name screen readers say.
namespace ToolButtons {

// A flat tool button showing `symbol` at `iconSize` units square (0: the
// style's size).
QToolButton* icon(const QString& symbol, const QString& help, QWidget* parent, int iconSize = 0,
                  Qt::FocusPolicy focus = Qt::TabFocus);
// The same set-up on a button of another kind (a styled button): the symbol
// when there is one, the help as tool tip and accessible name, the focus.
void setUp(QAbstractButton* button, const QString& symbol, const QString& help, Qt::FocusPolicy focus = Qt::TabFocus);

} // namespace ToolButtons
