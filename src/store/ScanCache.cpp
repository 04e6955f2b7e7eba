// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ScanCache.h"

#include "store/JsonMap.h"

QByteArray ScanCache::encode(const ScanCacheMap& cache)
{
    return JsonMap::encode(cache);
}

std::optional<ScanCacheMap> ScanCache::decode(const QByteArray& json)
{
    return JsonMap::decode<ScanCacheMap>(json, [](const QJsonValue& value) -> std::optional<SessionInfo> {
        if (!value.isObject())
            return std::nullopt;
        return sessionInfoFromJson(value.toObject());
    });
}
