// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentReply.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "agent/AgentJson.h"

namespace {

const QString kError = QStringLiteral("error");
const QString kStatus = QStringLiteral("status");
const QString kOut = QStringLiteral("out");
const QString kErr = QStringLiteral("err");
const QString kItems = QStringLiteral("items");

} // namespace

AgentReply AgentReply::refusal(const QString& message)
{
    AgentReply r;
    r.error = message;
    r.status = 1;
    return r;
}

QByteArray AgentReplies::encode(const AgentReply& reply)
{
    QJsonObject o;
    if (reply.error)
        o.insert(kError, *reply.error);
    o.insert(kStatus, qint64(reply.status));
    o.insert(kOut, reply.out);
    o.insert(kErr, reply.err);
    if (reply.items)
        o.insert(kItems, QJsonArray::fromStringList(*reply.items));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<AgentReply> AgentReplies::decode(QByteArrayView line)
{
    const std::optional<QJsonObject> o = AgentJson::object(line);
    if (!o)
        return std::nullopt;
    const auto error = AgentJson::optionalString(*o, kError);
    const QJsonValue status = o->value(kStatus);
    const auto out = AgentJson::string(*o, kOut);
    const auto err = AgentJson::string(*o, kErr);
    std::optional<std::optional<QStringList>> items;
    const QJsonValue itemsValue = o->value(kItems);
    if (itemsValue.isUndefined() || itemsValue.isNull())
        items.emplace(std::nullopt);
    else if (auto list = AgentJson::strings(*o, kItems))
        items.emplace(std::move(*list));
    if (!error || !status.isDouble() || !out || !err || !items)
        return std::nullopt;
    // A 32-bit integer: no fraction, in range.
    const double d = status.toDouble();
    if (std::trunc(d) != d || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    AgentReply r;
    r.error = *error;
    r.status = qint32(d);
    r.out = *out;
    r.err = *err;
    r.items = *items;
    return r;
}
