// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/OrgFile.h"

#include <QFile>

#include "store/JsonMap.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/SetAside.h"

// Reads and writes the whole map as JSON, with the damaged flag that load() returns telling save()
// to move the old file aside before writing.
OrgFile::Loaded OrgFile::load(const QString& path)
{
    if (!QFile::exists(path))
        return {};
    const Result<QByteArray> data = FileIO::readAll(path);
    if (!data)
        return {{}, true};
    std::optional<OrgMap> map = decode(*data);
    if (!map)
        return {{}, true};
    return {std::move(*map), false};
}

QByteArray OrgFile::encode(const OrgMap& map)
{
    return JsonMap::encode(map);
}

std::optional<OrgMap> OrgFile::decode(const QByteArray& json)
{
    return JsonMap::decode<OrgMap>(json, orgFromJson);
}

Result<void> OrgFile::save(const QString& path, const OrgMap& map, bool& damaged)
{
    if (damaged && QFile::exists(path)) {
        if (SetAside::move(path).isEmpty())
            return Error{tr_("No se pudo apartar %1, que no se puede leer; no se ha escrito nada.").arg(path)};
    }
    // Cleared even if the write below fails: the unreadable file is no longer at this path, so a
    // retry has nothing to set aside.
    damaged = false;
    return FileIO::saveAtomically(path, encode(map));
}
