// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

// The store's files that hold one JSON object from a text key to a record
// (the scan cache, the organisation data): written compactly with each
// record's toJson, read whole or not at all.
namespace JsonMap {

template <typename Map>
QByteArray encode(const Map& map)
{
    QJsonObject obj;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        obj.insert(it.key(), toJson(it.value()));
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

// `decodeValue` takes a member's value and gives the record or nothing; one
// member it refuses makes the whole text unreadable.
template <typename Map, typename Decode>
std::optional<Map> decode(const QByteArray& json, Decode&& decodeValue)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    Map map;
    map.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        auto value = decodeValue(it.value());
        if (!value)
            return std::nullopt;
        map.insert(it.key(), std::move(*value));
    }
    return map;
}

} // namespace JsonMap
