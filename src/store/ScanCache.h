// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "catalogue/SessionInfo.h"

// The scan cache: session file path -> the record read from it, so that an
// unchanged file is never parsed twice. On disk as cache-v2.json: one
// compact object whose members are the paths and whose values are the
// records in their JSON form (dates as seconds since 2001-01-01 UTC).
using ScanCacheMap = QHash<QString, SessionInfo>;

namespace ScanCache {

QByteArray encode(const ScanCacheMap& cache);
// A file that does not decode as a whole (one bad entry) gives nothing.
std::optional<ScanCacheMap> decode(const QByteArray& json);
// The file at `path` read and decoded; nothing when it is missing, is not a
// regular file, cannot be read or does not decode. Its bytes are read into
// a buffer the parser can use as it stands and are let go before it
// returns.
std::optional<ScanCacheMap> readFile(const QString& path);

} // namespace ScanCache
