// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Keeps a file of the user's that could not be read from being replaced:
// it is renamed to "<name>.ilegible-<yyyyMMdd-HHmmss>" in the same folder
// (with "-2", "-3", … when that name is taken).
namespace SetAside {

// The new location, or empty when the file could not be renamed.
QString move(const QString& path);

} // namespace SetAside
