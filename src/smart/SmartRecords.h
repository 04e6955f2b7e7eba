// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "catalogue/SessionInfo.h"

// The small value records a smart session is made of, each with its JSON
// form. Dates are numbers of seconds since 2001-01-01 UTC; an absent
// optional is left out (a null reads as absent); unknown keys are ignored;
// a missing or mistyped required key makes the record unreadable.

// Raw texts "ahorro", "mixto".
enum class SmartMode { ahorro, mixto };
QString smartModeRawValue(SmartMode mode);
std::optional<SmartMode> smartModeFromRawValue(const QString& raw);
QList<SmartMode> allSmartModes(); // ahorro, mixto
QString smartModeLabel(SmartMode mode);

// Raw texts "simple", "complex".
enum class Route { simple, complex };
QString routeRawValue(Route route);
std::optional<Route> routeFromRawValue(const QString& raw);
QString routeLabel(Route route);

// The tool and model one route of a session runs on; an empty model means
// the tool's own.
struct Engine
{
    Source source = Source::claude;
    QString model;

    friend bool operator==(const Engine&, const Engine&) = default;
};

struct TurnUsage
{
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;

    friend bool operator==(const TurnUsage&, const TurnUsage&) = default;
};

// The cumulative figures one tool reported for a session so far.
struct RunningTotals
{
    double cost = 0;
    TurnUsage usage;

    friend bool operator==(const RunningTotals&, const RunningTotals&) = default;

    // The part of this report that belongs to the current turn: the report
    // itself without previous totals or when any figure went down (the tool
    // restarted its counters), else the difference.
    RunningTotals since(const std::optional<RunningTotals>& previous) const;
};

// One request and its result.
struct SmartTurn
{
    QUuid id = QUuid::createUuid();
    QDateTime date = QDateTime::currentDateTimeUtc();
    QString prompt;
    Route route = Route::simple;
    QString reason;
    Engine engine;
    bool sharedContext = false;
    QString output;
    QStringList tools;
    std::optional<double> cost;
    std::optional<qint64> tokens;
    std::optional<TurnUsage> usage;
    bool failed = false;
    bool finished = false;

    friend bool operator==(const SmartTurn&, const SmartTurn&) = default;
};

QJsonObject toJson(const Engine& engine);
QJsonObject toJson(const TurnUsage& usage);
QJsonObject toJson(const RunningTotals& totals);
QJsonObject toJson(const SmartTurn& turn);
std::optional<Engine> engineFromJson(const QJsonValue& value);
std::optional<TurnUsage> turnUsageFromJson(const QJsonValue& value);
std::optional<RunningTotals> runningTotalsFromJson(const QJsonValue& value);
std::optional<SmartTurn> smartTurnFromJson(const QJsonValue& value);
