// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QString>

class QMenu;

// The program's own commands of the "Ayuda" menu, in order: "Reportar un
// fallo o sugerir una mejora…" (the window "feedback"), "Sobre nosotros"
// (the window "about"), a separator and "Sitio web de Quorvantel AI" (the
// product site in the browser). None has a shortcut; both windows are
// single windows, brought forward when open. `open` opens a window by its
// scene id; the application's window registry hands it in.
namespace HelpMenuItems {

void fill(QMenu* menu, const std::function<void(const QString& scene)>& open);

} // namespace HelpMenuItems
