// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

// The audio and video files of the system-viewer kind that the preview
// plays itself. The other files of that kind (office files, document
// packages) get the unsupported-kind message.
namespace MediaFile {

// Lower-case extensions without the dot; built once, on first use.
const QSet<QString>& extensions();

// Whether `path`'s lower-cased extension is one of them.
bool isMedia(const QString& path);

} // namespace MediaFile
