// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text prompt open over the project tree, and the item it is about.
struct Prompt
{
    enum class Kind {
        NewFile,   // `url` is the folder the file is created in
        NewFolder, // `url` is the folder the folder is created in
        Rename,    // `url` is the item to rename
    };
    Kind kind = Kind::NewFile;
    QString url;
    friend bool operator==(const Prompt&, const Prompt&) = default;
};
