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
    QList<UsageRecord> records;       // every counted reply, one per key, no order
    QList<UsageLimit> codexLimits;    // shortest window first
    QList<UsageLimit> claudeLimits;   // five-hour, then seven-day
    std::optional<QDateTime> updated; // absent until the first refresh

    // The records summed by local day, family and model, earliest day
    // first. Made once per reading by buildIndex() (on the usage store's
    // worker), so the views' queries never convert a record's time; while
    // it is not built they walk the records themselves.
    struct Bucket
    {
        QDate day; // local
        Family family = Family::claude;
        QString model;
        UsageTotals totals;

        friend bool operator==(const Bucket&, const Bucket&) = default;
    };
    QList<Bucket> index;
    bool indexed = false;
    void buildIndex();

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
