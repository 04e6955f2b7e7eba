// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "usage/UsageLimit.h"
#include "usage/UsageRecord.h"
#include "usage/UsageTotals.h"

// Everything the usage views show at one moment. The queries are pure
// functions of the snapshot and the date given; a period of N days starts
// at local midnight N - 1 days before the day of that date and has no end,
// so records dated after it count too.
struct UsageSnapshot
{
    QList<UsageRecord> records;    // every counted reply, one per key, no order
    QList<UsageLimit> codexLimits;  // shortest window first
    QList<UsageLimit> claudeLimits; // five-hour, then seven-day
    std::optional<QDateTime> updated; // absent until the first refresh

    // The sums of one family on one local day.
    struct Day
    {
        QDateTime day; // local midnight at the start of the day
        Family family = Family::claude;
        UsageTotals totals;

        // The family's raw text followed by the day in seconds since 1970.
        QString id() const;

        friend bool operator==(const Day&, const Day&) = default;
    };

    struct ModelTotals
    {
        QString model;
        UsageTotals totals;

        friend bool operator==(const ModelTotals&, const ModelTotals&) = default;
    };

    // The first instant of a period of `days` days ending on the day of
    // `now`; `now` itself when the calendar cannot give that midnight.
    static QDateTime start(int days, const QDateTime& now);

    UsageTotals totals(Family family, int days, const QDateTime& now) const;
    // The reading of the family with the highest share used; the first of
    // equal ones.
    std::optional<UsageLimit> tightest(Family family) const;
    // One entry per model, most new tokens (input + output) first.
    QList<ModelTotals> byModel(Family family, int days, const QDateTime& now) const;
    // One entry per family and day with records, earliest day first.
    QList<Day> byDay(int days, const QDateTime& now) const;

    friend bool operator==(const UsageSnapshot&, const UsageSnapshot&) = default;
};
