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
// regular file, cannot be read or does not decode. The parser reads the
// file's pages where they are (a mapping), let go before it returns.
std::optional<ScanCacheMap> readFile(const QString& path);

// The scan cache read and decoded on a pool thread from the moment this is
// made, while the program makes its application object and window: the
// first readFile() of the same path while it lives takes that result
// (waiting for it when it is not done) instead of reading again. Its end
// waits for the reading; a result nobody took is dropped.
class ReadAhead
{
public:
    explicit ReadAhead(const QString& path);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
};

} // namespace ScanCache
