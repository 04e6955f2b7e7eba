// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMimeData;

// What the code workspace puts on the desktop's clipboard. A file goes as
// text/uri-list (every file manager), x-special/gnome-copied-files with
// "copy" or "cut" (Nautilus, Nemo, Caja) and application/x-kde-cutselection
// (Dolphin), with its path as plain text for text fields.
namespace FileClipboard {

// New clipboard contents for one file or folder; the caller owns them
// until they are handed to the clipboard.
QMimeData* forFile(const QString& path, bool cut);
// New clipboard contents holding plain text only.
QMimeData* forText(const QString& text);

// Whether `data` is what forFile/forText put there: a clipboard that
// refused the contents, or was taken by another program at once, does not
// hold them.
bool holdsFile(const QMimeData* data, const QString& path, bool cut);
bool holdsText(const QMimeData* data, const QString& text);

} // namespace FileClipboard
