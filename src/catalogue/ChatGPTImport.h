// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "base/Result.h"

// Imports a ChatGPT data export: the ZIP file ChatGPT sends, or the
// conversations.json taken out of it. Each conversation becomes one compact
// JSON file, archive/chatgpt/<id>.json ("/" in the id replaced by "_"),
// written atomically and only when its bytes changed, so importing the same
// export again rewrites nothing. The import never deletes or renames an
// archive file. Safe to call from any thread; the GUI runs it off its thread.
namespace ChatGPTImport {

// The number of conversations of this export that are now in the archive
// (at least 1), or a failure whose message is the text shown to the user:
// the ZIP could not be read; N conversations could not be written (with the
// reason, "no queda espacio en el disco" on a full disk; those written are
// kept); or no conversation was found.
Result<int> run(const QString& file);

} // namespace ChatGPTImport
