// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The desktop's file manager, asked to show one file.
namespace FileManager {

// Opens a file-manager window with `path` selected
// (org.freedesktop.FileManager1.ShowItems on the session bus); when no file
// manager answers there, opens the folder that holds it. Returns at once.
void reveal(const QString& path);

} // namespace FileManager
