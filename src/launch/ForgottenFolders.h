// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "base/Result.h"

// The project folders of the default base folder whose pending launch the
// user dropped from the list: orphan recovery leaves them alone until a
// listed session works in one of them. Kept as a JSON array of paths in
// carpetas-olvidadas.json in the support folder.
namespace ForgottenFolders {

QString path();
// The paths stored; none when the file is missing or unreadable.
QStringList load();
// Writes the list (an empty list as "[]"); atomically.
Result<void> save(const QStringList& folders);

} // namespace ForgottenFolders
