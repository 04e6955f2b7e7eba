// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The request that asks a new conversation to rebuild a project's context
// from what is on disk, for when the earlier conversation was never saved:
// a fixed Spanish instruction, the names in the project folder and its
// newest versions.
namespace ProjectContext {

// The instruction, two line feeds, "Archivos en la carpeta: " with the
// folder's visible names (no hidden names, no "node_modules"; the first 40
// in code-point order, joined by ", "), then, when the folder has
// versions, a line feed, "Versiones guardadas (de la más reciente a la más
// antigua):" and one "- <subject>" line for each of the newest 15. Runs git
// and lists the folder on the calling thread; an unreadable folder or one
// without versions only shortens the text.
QString prompt(const QString& folder);

} // namespace ProjectContext
