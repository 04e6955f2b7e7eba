// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "catalogue/SessionInfo.h"

// One conversation file found on disk; built only by the listing
// (Scanner::allFiles(), and Backup::runAndList() as it copies).
struct FileRef
{
    Source source = Source::claude;
    QString path;          // full location of the file
    QString relPath;       // claude: "<projectDir>/<file>"; codex: relative to sessions/; chatgpt: the file name
    QString projectDir;    // claude only
    bool inOrigin = false; // lies in the tool's own folder

    friend bool operator==(const FileRef&, const FileRef&) = default;
};
