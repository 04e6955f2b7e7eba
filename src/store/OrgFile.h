// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "base/Result.h"
#include "store/Org.h"

// organizacion.json: one object, session id -> the seven keys of Org.
namespace OrgFile {

struct Loaded
{
    OrgMap map;
    // The file is there but could not be taken in; it must be set aside
    // before anything replaces it.
    bool damaged = false;
};

// Taken in whole or not at all: a missing file gives an empty map; an
// unreadable file, invalid JSON or one bad entry gives an empty map too,
// marked damaged.
Loaded load(const QString& path);

QByteArray encode(const OrgMap& map);
std::optional<OrgMap> decode(const QByteArray& json);

// Writes the whole map atomically. With `damaged` set, the file that is
// there is first renamed aside ("organizacion.json.ilegible-<date>"); when
// that fails nothing is written and `damaged` stays set. On any failure the
// file that was there is left as it was and the error says why.
Result<void> save(const QString& path, const OrgMap& map, bool& damaged);

} // namespace OrgFile
