// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TerminalView;

// What screen readers see of a terminal view: a terminal named after its
// tab (the session's label), whose text is the screen's lines, one per
// row with the line feeds between them and the caret at the cursor, as
// desktop terminals expose theirs.
namespace TerminalAccessible {
// Installs the factory once; the view calls it before it is ever asked.
void install();
// Tells screen readers that the lines or the name of `view` changed.
void screenChanged(TerminalView* view);
void nameChanged(TerminalView* view);
} // namespace TerminalAccessible
