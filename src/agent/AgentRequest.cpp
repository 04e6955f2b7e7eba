// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "agent/AgentJson.h"

namespace {

const QString kCommand = QStringLiteral("command");
const QString kItem = QStringLiteral("item");
const QString kField = QStringLiteral("field");
const QString kEnvName = QStringLiteral("envName");
const QString kStdin = QStringLiteral("stdin");
const QString kArgv = QStringLiteral("argv");
const QString kCwd = QStringLiteral("cwd");

} // namespace

QByteArray AgentRequests::encode(const AgentRequest& request)
{
    QJsonObject o;
    o.insert(kCommand, request.command);
    o.insert(kItem, request.item);
    if (request.field)
        o.insert(kField, *request.field);
    if (request.envName)
        o.insert(kEnvName, *request.envName);
    o.insert(kStdin, request.stdin);
    o.insert(kArgv, QJsonArray::fromStringList(request.argv));
    o.insert(kCwd, request.cwd);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<AgentRequest> AgentRequests::decode(QByteArrayView line)
{
    const std::optional<QJsonObject> o = AgentJson::object(line);
    if (!o)
        return std::nullopt;
    AgentRequest r;
    const auto command = AgentJson::string(*o, kCommand);
    const auto item = AgentJson::string(*o, kItem);
    const auto field = AgentJson::optionalString(*o, kField);
    const auto envName = AgentJson::optionalString(*o, kEnvName);
    const QJsonValue stdinValue = o->value(kStdin);
    const auto argv = AgentJson::strings(*o, kArgv);
    const auto cwd = AgentJson::string(*o, kCwd);
    if (!command || !item || !field || !envName || !stdinValue.isBool() || !argv || !cwd)
        return std::nullopt;
    r.command = *command;
    r.item = *item;
    r.field = *field;
    r.envName = *envName;
    r.stdin = stdinValue.toBool();
    r.argv = *argv;
    r.cwd = *cwd;
    return r;
}
