// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/LaunchRecord.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include "launch/OrderedJson.h"
#include "launch/ReferenceDate.h"

namespace {

const QLatin1String kId("id");
const QLatin1String kName("name");
const QLatin1String kCwd("cwd");
const QLatin1String kSource("source");
const QLatin1String kStarted("started");
const QLatin1String kClaudeSessionId("claudeSessionId");
const QLatin1String kForkOf("forkOf");
const QLatin1String kModel("model");
const QLatin1String kExcluded("excluded");

// Absent or null counts as absent; any other non-matching type is an error.
bool optionalText(const QJsonObject& obj, QLatin1String key, std::optional<QString>& out)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

std::optional<LaunchRecord> recordFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    const QJsonValue id = obj.value(kId), name = obj.value(kName), cwd = obj.value(kCwd), source = obj.value(kSource),
                     started = obj.value(kStarted);
    if (!id.isString() || !name.isString() || !cwd.isString() || !source.isString())
        return std::nullopt;
    const std::optional<Source> src = sourceFromRawValue(source.toString());
    const std::optional<QDateTime> date = ReferenceDate::read(started);
    if (!src || !date)
        return std::nullopt;
    LaunchRecord r;
    r.id = id.toString();
    r.name = name.toString();
    r.cwd = cwd.toString();
    r.source = *src;
    r.started = *date;
    if (!optionalText(obj, kClaudeSessionId, r.claudeSessionId) || !optionalText(obj, kForkOf, r.forkOf)
        || !optionalText(obj, kModel, r.model))
        return std::nullopt;
    const QJsonValue excluded = obj.value(kExcluded);
    if (!excluded.isUndefined() && !excluded.isNull()) {
        if (!excluded.isArray())
            return std::nullopt;
        QStringList ids;
        for (const QJsonValue& e : excluded.toArray()) {
            if (!e.isString())
                return std::nullopt;
            ids << e.toString();
        }
        r.excluded = ids;
    }
    return r;
}

} // namespace

QString LaunchRecord::newId()
{
    return QStringLiteral("pending:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

size_t qHash(const LaunchRecord& r, size_t seed) noexcept
{
    return qHashMulti(seed, r.id, r.name, r.cwd, int(r.source), r.started.toMSecsSinceEpoch(),
                      r.claudeSessionId.value_or(QString()), r.forkOf.value_or(QString()), r.model.value_or(QString()),
                      r.excluded.value_or(QStringList()));
}

QByteArray LaunchRecords::encode(const QList<LaunchRecord>& records)
{
    QByteArray out;
    out.reserve(256 * records.size() + 2);
    out += '[';
    bool firstRecord = true;
    for (const LaunchRecord& r : records) {
        if (!firstRecord)
            out += ',';
        firstRecord = false;
        OrderedJson::Object obj(out);
        obj.text(kId, r.id);
        obj.text(kName, r.name);
        obj.text(kCwd, r.cwd);
        obj.text(kSource, sourceRawValue(r.source));
        obj.number(kStarted, ReferenceDate::toSeconds(r.started));
        if (r.claudeSessionId)
            obj.text(kClaudeSessionId, *r.claudeSessionId);
        if (r.forkOf)
            obj.text(kForkOf, *r.forkOf);
        if (r.model)
            obj.text(kModel, *r.model);
        if (r.excluded)
            obj.texts(kExcluded, *r.excluded);
    }
    out += ']';
    return out;
}

std::optional<QList<LaunchRecord>> LaunchRecords::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<LaunchRecord> records;
    const QJsonArray array = doc.array();
    records.reserve(array.size());
    for (const QJsonValue& v : array) {
        std::optional<LaunchRecord> r = recordFromJson(v);
        if (!r)
            return std::nullopt;
        records << *r;
    }
    return records;
}
