// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;
class Scenes;

// The program's own commands of the "Ayuda" menu, in order: "Reportar un
// fallo o sugerir una mejora…" (the window "feedback"), "Sobre nosotros"
// (the window "about"), a separator and "Sitio web de Quorvantel AI" (the
// product site in the browser). None has a shortcut; both windows are
// single windows, brought forward when open.
namespace HelpMenuItems {

void fill(QMenu* menu, Scenes* scenes);

} // namespace HelpMenuItems
