// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The code workspace's own clipboard item: an item of the project that was
// cut (it moves on paste) or copied.
struct FileClip
{
    QString url; // absolute path of the item
    bool cut = false;
    friend bool operator==(const FileClip&, const FileClip&) = default;
};
