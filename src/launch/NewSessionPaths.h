// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "catalogue/SessionInfo.h"

// What the new-session sheet and session creation share: where new project
// folders go, how a session name becomes a folder name, whether a chosen
// folder counts as empty, the command line that starts a tool in a
// terminal, and the folders whose changes the rescan records as versions.
// Nothing here shows anything or reports an error.
namespace NewSessionPaths {

// The setting newSessionBase as it stands (no "~" expansion, no check that
// it exists), else <home>/quorvantel. Read afresh on every call.
QString base();

// A folder name for a session name, never empty: "/", "\", ":", "*", "?",
// '"', "<", ">", "|" and every control or format character become "-" each,
// then blanks are trimmed from both ends; nothing left gives "sesion".
QString folderName(const QString& name);

// "claude" or "codex" (for any other source), with " --model " or " -m "
// and the model as one single-quoted shell word when a model is given.
QString command(Source source, const QString& model);

// True when the folder holds nothing but ".DS_Store" (or nothing at all,
// or cannot be listed).
bool isEmptyFolder(const QString& folder);

// Adds the folder's path (without trailing slash) to autoVersionFolders
// unless it is there already.
void rememberAutoVersion(const QString& folder);

} // namespace NewSessionPaths
