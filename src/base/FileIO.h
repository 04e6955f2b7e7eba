// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include "base/Result.h"

// Whole-file reads and atomic writes. Every file of the system's own is
// written whole: to a temporary file in the same folder, flushed to disk and
// renamed over the target, so a crash or a second process never sees half a
// file.
namespace FileIO {

struct SaveOptions
{
    // Permissions of a newly written file; 0 keeps the default umask result.
    QFileDevice::Permissions permissions = {};
    // Create missing parent folders (with mode 0700 when privateFolder).
    bool makeParents = true;
    bool privateFolder = false;
};

Result<void> saveAtomically(const QString& path, const QByteArray& data, const SaveOptions& options = {});
Result<QByteArray> readAll(const QString& path, qint64 limit = -1);

// Creates a folder and its parents; when `mode` is non-zero the folder
// itself (not its parents) gets that mode, also when it already existed.
bool makeFolder(const QString& path, unsigned mode = 0);

} // namespace FileIO
