// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "base/Result.h"
#include "launch/LaunchRecord.h"

// lanzadas.json in the support folder, which keeps the pending launches
// across restarts.
namespace LaunchFile {

QString path(); // Paths::support() + "/lanzadas.json"

// The stored records; a missing, unreadable or undecodable file gives none.
QList<LaunchRecord> load();

// Writes the records whole and atomically. A file that is there but does not
// decode is first renamed to "lanzadas.json.ilegible-<date>" beside it, so
// a damaged file is never silently replaced; when that fails nothing is
// written. On any failure the file that was there is left as it was and the
// error says why.
Result<void> save(const QList<LaunchRecord>& records);

} // namespace LaunchFile
