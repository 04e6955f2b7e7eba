// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultFile.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

const QLatin1String kVersion("version");
const QLatin1String kSalt("salt");
const QLatin1String kIterations("iterations");
const QLatin1String kWrappedKey("wrappedKey");
const QLatin1String kItems("items");

// A JSON number that is a whole number within the range that doubles hold
// exactly.
std::optional<qint64> readInteger(const QJsonObject& o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

std::optional<QByteArray> readBytes(const QJsonObject& o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Only the padded standard form: what decodes must encode back to the
    // same text (no missing padding, no stray bits).
    if (decoded.decoded.toBase64() != v.toString().toLatin1())
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QByteArray VaultFile::encode() const
{
    QJsonObject o;
    o.insert(kVersion, double(version));
    o.insert(kSalt, QString::fromLatin1(salt.toBase64()));
    o.insert(kIterations, double(iterations));
    o.insert(kWrappedKey, QString::fromLatin1(wrappedKey.toBase64()));
    o.insert(kItems, QString::fromLatin1(items.toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<VaultFile> VaultFile::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    VaultFile f;
    const auto version = readInteger(o, kVersion);
    const auto iterations = readInteger(o, kIterations);
    auto salt = readBytes(o, kSalt);
    auto wrapped = readBytes(o, kWrappedKey);
    auto items = readBytes(o, kItems);
    if (!version || !iterations || !salt || !wrapped || !items)
        return std::nullopt;
    f.version = *version;
    f.iterations = *iterations;
    f.salt = std::move(*salt);
    f.wrappedKey = std::move(*wrapped);
    f.items = std::move(*items);
    return f;
}
