// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartRecords.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonValue>

#include "base/L10n.h"
#include "launch/ReferenceDate.h"
#include "smart/SmartJson.h"

QString smartModeRawValue(SmartMode mode)
{
    return mode == SmartMode::ahorro ? QStringLiteral("ahorro") : QStringLiteral("mixto");
}

std::optional<SmartMode> smartModeFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("ahorro"))
        return SmartMode::ahorro;
    if (raw == QLatin1String("mixto"))
        return SmartMode::mixto;
    return std::nullopt;
}

QList<SmartMode> allSmartModes()
{
    return {SmartMode::ahorro, SmartMode::mixto};
}

QString smartModeLabel(SmartMode mode)
{
    return mode == SmartMode::ahorro ? tr_("Modo ahorro (beta)") : tr_("Modo mixto (beta)");
}

QString routeRawValue(Route route)
{
    return route == Route::simple ? QStringLiteral("simple") : QStringLiteral("complex");
}

std::optional<Route> routeFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("simple"))
        return Route::simple;
    if (raw == QLatin1String("complex"))
        return Route::complex;
    return std::nullopt;
}

QString routeLabel(Route route)
{
    return route == Route::simple ? tr_("Tarea simple") : tr_("Tarea compleja");
}

RunningTotals RunningTotals::since(const std::optional<RunningTotals>& previous) const
{
    if (!previous)
        return *this;
    const RunningTotals& p = *previous;
    if (usage.input < p.usage.input || usage.output < p.usage.output || usage.cacheRead < p.usage.cacheRead
        || usage.cacheWrite < p.usage.cacheWrite || cost < p.cost)
        return *this;
    RunningTotals d;
    d.cost = cost - p.cost;
    d.usage = {usage.input - p.usage.input, usage.output - p.usage.output, usage.cacheRead - p.usage.cacheRead,
               usage.cacheWrite - p.usage.cacheWrite};
    return d;
}

// ---- JSON reading helpers shared with SmartSession.cpp ----

bool SmartJson::required(const QJsonObject& obj, QLatin1String key, QJsonValue& out)
{
    out = obj.value(key);
    return !out.isUndefined() && !out.isNull();
}

bool SmartJson::text(const QJsonObject& obj, QLatin1String key, QString& out)
{
    QJsonValue v;
    if (!required(obj, key, v) || !v.isString())
        return false;
    out = v.toString();
    return true;
}

bool SmartJson::boolean(const QJsonObject& obj, QLatin1String key, bool& out)
{
    QJsonValue v;
    if (!required(obj, key, v) || !v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool SmartJson::number(const QJsonObject& obj, QLatin1String key, double& out)
{
    QJsonValue v;
    if (!required(obj, key, v) || !v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool SmartJson::integer(const QJsonObject& obj, QLatin1String key, qint64& out)
{
    double d = 0;
    if (!number(obj, key, d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return false;
    out = qint64(d);
    return true;
}

bool SmartJson::texts(const QJsonObject& obj, QLatin1String key, QStringList& out)
{
    QJsonValue v;
    if (!required(obj, key, v) || !v.isArray())
        return false;
    out.clear();
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return false;
        out << e.toString();
    }
    return true;
}

bool SmartJson::date(const QJsonObject& obj, QLatin1String key, QDateTime& out)
{
    const std::optional<QDateTime> d = ReferenceDate::read(obj.value(key));
    if (!d)
        return false;
    out = *d;
    return true;
}

bool SmartJson::present(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    return !v.isUndefined() && !v.isNull();
}

// ---- records ----

namespace {

const QLatin1String kSource("source"), kModel("model");
const QLatin1String kInput("input"), kOutput("output"), kCacheRead("cacheRead"), kCacheWrite("cacheWrite");
const QLatin1String kCost("cost"), kUsage("usage");
const QLatin1String kId("id"), kDate("date"), kPrompt("prompt"), kRoute("route"), kReason("reason"), kEngine("engine"),
    kSharedContext("sharedContext"), kTools("tools"), kTokens("tokens"), kFailed("failed"), kFinished("finished");

} // namespace

QJsonObject toJson(const Engine& e)
{
    return {{kSource, sourceRawValue(e.source)}, {kModel, e.model}};
}

QJsonObject toJson(const TurnUsage& u)
{
    return {{kInput, double(u.input)},
            {kOutput, double(u.output)},
            {kCacheRead, double(u.cacheRead)},
            {kCacheWrite, double(u.cacheWrite)}};
}

QJsonObject toJson(const RunningTotals& t)
{
    return {{kCost, t.cost}, {kUsage, toJson(t.usage)}};
}

QJsonObject toJson(const SmartTurn& t)
{
    QJsonObject o{{kId, t.id.toString(QUuid::WithoutBraces).toUpper()},
                  {kDate, ReferenceDate::toSeconds(t.date)},
                  {kPrompt, t.prompt},
                  {kRoute, routeRawValue(t.route)},
                  {kReason, t.reason},
                  {kEngine, toJson(t.engine)},
                  {kSharedContext, t.sharedContext},
                  {kOutput, t.output},
                  {kTools, QJsonArray::fromStringList(t.tools)},
                  {kFailed, t.failed},
                  {kFinished, t.finished}};
    if (t.cost)
        o.insert(kCost, *t.cost);
    if (t.tokens)
        o.insert(kTokens, double(*t.tokens));
    if (t.usage)
        o.insert(kUsage, toJson(*t.usage));
    return o;
}

std::optional<Engine> engineFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    QString source, model;
    if (!SmartJson::text(o, kSource, source) || !SmartJson::text(o, kModel, model))
        return std::nullopt;
    const std::optional<Source> s = sourceFromRawValue(source);
    if (!s)
        return std::nullopt;
    return Engine{*s, model};
}

std::optional<TurnUsage> turnUsageFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    TurnUsage u;
    if (!SmartJson::integer(o, kInput, u.input) || !SmartJson::integer(o, kOutput, u.output)
        || !SmartJson::integer(o, kCacheRead, u.cacheRead) || !SmartJson::integer(o, kCacheWrite, u.cacheWrite))
        return std::nullopt;
    return u;
}

std::optional<RunningTotals> runningTotalsFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    RunningTotals t;
    if (!SmartJson::number(o, kCost, t.cost))
        return std::nullopt;
    const std::optional<TurnUsage> u = turnUsageFromJson(o.value(kUsage));
    if (!u)
        return std::nullopt;
    t.usage = *u;
    return t;
}

std::optional<SmartTurn> smartTurnFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    SmartTurn t;
    QString id, route;
    if (!SmartJson::text(o, kId, id) || !SmartJson::date(o, kDate, t.date) || !SmartJson::text(o, kPrompt, t.prompt)
        || !SmartJson::text(o, kRoute, route) || !SmartJson::text(o, kReason, t.reason)
        || !SmartJson::boolean(o, kSharedContext, t.sharedContext) || !SmartJson::text(o, kOutput, t.output)
        || !SmartJson::texts(o, kTools, t.tools) || !SmartJson::boolean(o, kFailed, t.failed)
        || !SmartJson::boolean(o, kFinished, t.finished))
        return std::nullopt;
    // Only the canonical 36-character form is a valid id.
    t.id = QUuid::fromString(id);
    if (id.size() != 36 || t.id.isNull())
        return std::nullopt;
    const std::optional<Route> r = routeFromRawValue(route);
    const std::optional<Engine> e = engineFromJson(o.value(kEngine));
    if (!r || !e)
        return std::nullopt;
    t.route = *r;
    t.engine = *e;
    if (SmartJson::present(o, kCost)) {
        double c = 0;
        if (!SmartJson::number(o, kCost, c))
            return std::nullopt;
        t.cost = c;
    }
    if (SmartJson::present(o, kTokens)) {
        qint64 n = 0;
        if (!SmartJson::integer(o, kTokens, n))
            return std::nullopt;
        t.tokens = n;
    }
    if (SmartJson::present(o, kUsage)) {
        t.usage = turnUsageFromJson(o.value(kUsage));
        if (!t.usage)
            return std::nullopt;
    }
    return t;
}
