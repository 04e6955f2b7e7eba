// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScanCache.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray ScanCache::encode(const ScanCacheMap& cache)
{
    QJsonObject obj;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it)
        obj.insert(it.key(), toJson(it.value()));
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

std::optional<ScanCacheMap> ScanCache::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    ScanCacheMap cache;
    cache.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        std::optional<SessionInfo> info = sessionInfoFromJson(it.value().toObject());
        if (!info)
            return std::nullopt;
        cache.insert(it.key(), std::move(*info));
    }
    return cache;
}
