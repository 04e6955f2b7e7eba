// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The text typed into a terminal for files dropped on it: each path as one
// shell word, exactly as on disk, so no character of a path can start a
// command, expand a variable or end the line.
namespace DropText {

// Shell-quoted local paths of `urls` in order, one blank between them and
// one at the end; URLs that are not local files and paths holding a control
// character (C0, DEL, C1) are left out. Empty when none is usable.
QString text(const QList<QUrl>& urls);

// One path with a backslash before every ASCII character other than a
// letter, a digit and / . _ - + , : @ % =.
QString quoted(const QString& path);

} // namespace DropText
