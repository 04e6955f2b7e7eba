// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's one way of showing a file in the desktop's file manager.
namespace FileManager {

// Shows `path` selected in the file manager: asks the session bus's
// org.freedesktop.FileManager1 service to show the item; when no such
// service answers, opens the folder that holds it (a folder itself is
// opened) with the desktop's handler for folders. Never runs the file.
void reveal(const QString& path);

} // namespace FileManager
