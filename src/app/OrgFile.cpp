// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OrgFile.h"

#include <QFile>
#include <QJsonDocument>

#include "base/FileIO.h"
#include "launch/SetAside.h"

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
    QJsonObject obj;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        obj.insert(it.key(), toJson(it.value()));
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

std::optional<OrgMap> OrgFile::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    OrgMap map;
    map.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        std::optional<Org> org = orgFromJson(it.value());
        if (!org)
            return std::nullopt;
        map.insert(it.key(), *org);
    }
    return map;
}

void OrgFile::save(const QString& path, const OrgMap& map, bool& damaged)
{
    if (damaged && QFile::exists(path)) {
        if (SetAside::move(path).isEmpty())
            return;
    }
    damaged = false;
    (void)FileIO::saveAtomically(path, encode(map));
}
