// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screen readers see of the program beyond Qt's own accessible
// widgets:
//  - the application lists its open popup menus after its windows, so a
//    context menu or a button's menu is in the accessible tree while it
//    shows (Qt leaves popups out of the application's children);
//  - every button answers its accessible actions exactly as a click (the
//    same clicked() signal, so questions and effects follow); a checkable
//    button of an exclusive group is a radio button, another checkable one
//    a check box; a button without text is named after its action, its
//    field (the symbol inside a line edit, "Borrar el texto" for its clear
//    button) or its tooltip.
namespace Accessibility {

// Installs the factories once; safe to call again. The program calls it
// before it makes its first window.
void install();

} // namespace Accessibility
