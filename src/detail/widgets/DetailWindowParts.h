// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QString;
class QWidget;
class TerminalSession;

// What the window puts into a detail (a session's or a pending launch's).
// Each maker builds its view as a child of `parent`; an unset one leaves its
// place empty.
struct DetailWindowParts
{
    // The window's terminal area, on the terminal tab.
    std::function<QWidget*(QWidget* parent)> terminalArea;
    // Aims the area: the terminal in front (null when there is none), the
    // folder for new terminals and the resume action, given only while there
    // is no terminal.
    std::function<void(QWidget* area, TerminalSession* current, const QString& folder, std::function<void()> resume)>
        aimTerminalArea;
    // The split-view button; `reveal` shows the terminal.
    std::function<QWidget*(QWidget* parent, std::function<void()> reveal)> splitViewButton;
    // The button that shows the code pane.
    std::function<QWidget*(QWidget* parent)> editorButton;
};
