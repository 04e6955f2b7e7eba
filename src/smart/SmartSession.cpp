// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "catalogue/ShellCommands.h"
#include "launch/ReferenceDate.h"
#include "smart/SmartJson.h"

namespace {

const QLatin1String kId("id"), kName("name"), kCwd("cwd"), kMode("mode"), kComplex("complex"), kSimple("simple"),
    kClaudeSessionIds("claudeSessionIds"), kCodexThreadId("codexThreadId"), kTurns("turns"), kCreated("created"),
    kAutonomous("autonomous"), kAutoVersion("autoVersion"), kClaudeTotals("claudeTotals"), kCodexTotals("codexTotals");

} // namespace

QString SmartSession::listId() const
{
    return QStringLiteral("smart:") + id;
}

QString SmartSession::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool SmartSession::isValidId(const QString& id)
{
    return ShellCommands::isValidId(id);
}

QJsonObject toJson(const SmartSession& s)
{
    QJsonArray turns;
    for (const SmartTurn& t : s.turns)
        turns.append(toJson(t));
    QJsonObject o{{kId, s.id},
                  {kName, s.name},
                  {kCwd, s.cwd},
                  {kMode, smartModeRawValue(s.mode)},
                  {kComplex, toJson(s.complex)},
                  {kSimple, toJson(s.simple)},
                  {kClaudeSessionIds, QJsonArray::fromStringList(s.claudeSessionIds)},
                  {kTurns, turns},
                  {kCreated, ReferenceDate::toSeconds(s.created)},
                  {kAutonomous, s.autonomous}};
    if (s.codexThreadId)
        o.insert(kCodexThreadId, *s.codexThreadId);
    if (s.autoVersion)
        o.insert(kAutoVersion, *s.autoVersion);
    if (s.claudeTotals)
        o.insert(kClaudeTotals, toJson(*s.claudeTotals));
    if (s.codexTotals)
        o.insert(kCodexTotals, toJson(*s.codexTotals));
    return o;
}

std::optional<SmartSession> smartSessionFromJson(const QJsonObject& o)
{
    SmartSession s;
    QString mode;
    if (!SmartJson::text(o, kId, s.id) || !SmartJson::text(o, kName, s.name) || !SmartJson::text(o, kCwd, s.cwd)
        || !SmartJson::text(o, kMode, mode) || !SmartJson::texts(o, kClaudeSessionIds, s.claudeSessionIds)
        || !SmartJson::date(o, kCreated, s.created) || !SmartJson::boolean(o, kAutonomous, s.autonomous))
        return std::nullopt;
    const std::optional<SmartMode> m = smartModeFromRawValue(mode);
    const std::optional<Engine> complex = engineFromJson(o.value(kComplex));
    const std::optional<Engine> simple = engineFromJson(o.value(kSimple));
    if (!m || !complex || !simple)
        return std::nullopt;
    s.mode = *m;
    s.complex = *complex;
    s.simple = *simple;
    const QJsonValue turns = o.value(kTurns);
    if (!turns.isArray())
        return std::nullopt;
    for (const QJsonValue& t : turns.toArray()) {
        std::optional<SmartTurn> turn = smartTurnFromJson(t);
        if (!turn)
            return std::nullopt;
        s.turns << *turn;
    }
    if (SmartJson::present(o, kCodexThreadId)) {
        QString thread;
        if (!SmartJson::text(o, kCodexThreadId, thread))
            return std::nullopt;
        s.codexThreadId = thread;
    }
    if (SmartJson::present(o, kAutoVersion)) {
        bool v = false;
        if (!SmartJson::boolean(o, kAutoVersion, v))
            return std::nullopt;
        s.autoVersion = v;
    }
    if (SmartJson::present(o, kClaudeTotals)) {
        s.claudeTotals = runningTotalsFromJson(o.value(kClaudeTotals));
        if (!s.claudeTotals)
            return std::nullopt;
    }
    if (SmartJson::present(o, kCodexTotals)) {
        s.codexTotals = runningTotalsFromJson(o.value(kCodexTotals));
        if (!s.codexTotals)
            return std::nullopt;
    }
    return s;
}

QByteArray encodeSmartSession(const SmartSession& session)
{
    return QJsonDocument(toJson(session)).toJson(QJsonDocument::Compact);
}

std::optional<SmartSession> decodeSmartSession(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    std::optional<SmartSession> s = smartSessionFromJson(doc.object());
    if (s && !SmartSession::isValidId(s->id))
        return std::nullopt;
    return s;
}
