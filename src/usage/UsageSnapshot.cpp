// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsageSnapshot.h"

#include <algorithm>

#include <QHash>
#include <QMap>

#include "usage/UsageKeys.h"

namespace {

QDateTime midnightOf(const QDate& date)
{
    return date.startOfDay(); // local time; a day that skips midnight starts at its first instant
}

} // namespace

QString UsageSnapshot::Day::id() const
{
    return familyRawValue(family) + secondsText(day);
}

QDateTime UsageSnapshot::start(int days, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    if (!today.isValid())
        return now;
    const QDateTime first = midnightOf(today.addDays(1 - qint64(days)));
    return first.isValid() ? first : now;
}

void UsageSnapshot::buildIndex()
{
    // One local-time conversion per record, here and nowhere else.
    struct Key
    {
        QDate day;
        int family;
        QString model;
        bool operator<(const Key& o) const
        {
            if (day != o.day)
                return day < o.day;
            if (family != o.family)
                return family < o.family;
            return model < o.model;
        }
    };
    QMap<Key, UsageTotals> groups;
    for (const UsageRecord& r : records)
        groups[{r.date.toLocalTime().date(), int(r.family), r.model}].add(r);
    index.clear();
    index.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        index.append({it.key().day, Family(it.key().family), it.key().model, it.value()});
    indexed = true;
}

namespace {

void addTotals(UsageTotals& into, const UsageTotals& more)
{
    into.input += more.input;
    into.cached += more.cached;
    into.output += more.output;
    into.replies += more.replies;
}

} // namespace

UsageTotals UsageSnapshot::totals(Family family, int days, const QDateTime& now) const
{
    const QDateTime from = start(days, now);
    UsageTotals sums;
    if (indexed) {
        const QDate first = from.toLocalTime().date();
        for (const Bucket& b : index)
            if (b.family == family && b.day >= first)
                addTotals(sums, b.totals);
        return sums;
    }
    for (const UsageRecord& r : records)
        if (r.family == family && r.date >= from)
            sums.add(r);
    return sums;
}

std::optional<UsageLimit> UsageSnapshot::tightest(Family family) const
{
    const QList<UsageLimit>& readings = family == Family::claude ? claudeLimits : codexLimits;
    std::optional<UsageLimit> best;
    for (const UsageLimit& l : readings)
        if (!best || l.usedPercent > best->usedPercent)
            best = l;
    return best;
}

QList<UsageSnapshot::ModelTotals> UsageSnapshot::byModel(Family family, int days, const QDateTime& now) const
{
    const QDateTime from = start(days, now);
    QHash<QString, UsageTotals> groups;
    if (indexed) {
        const QDate first = from.toLocalTime().date();
        for (const Bucket& b : index)
            if (b.family == family && b.day >= first)
                addTotals(groups[b.model], b.totals);
    } else {
        for (const UsageRecord& r : records)
            if (r.family == family && r.date >= from)
                groups[r.model].add(r);
    }
    QList<ModelTotals> out;
    out.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        out.append({it.key(), it.value()});
    std::sort(out.begin(), out.end(), [](const ModelTotals& a, const ModelTotals& b) {
        const qint64 x = a.totals.input + a.totals.output;
        const qint64 y = b.totals.input + b.totals.output;
        return x != y ? x > y : a.model < b.model; // ties by name, so the list does not shuffle between redraws
    });
    return out;
}

QList<UsageSnapshot::Day> UsageSnapshot::byDay(int days, const QDateTime& now) const
{
    const QDateTime from = start(days, now);
    QMap<std::pair<QDate, int>, Day> groups; // ordered by day, then family
    if (indexed) {
        const QDate first = from.toLocalTime().date();
        for (const Bucket& b : index) {
            if (b.day < first)
                continue;
            Day& d = groups[{b.day, int(b.family)}];
            if (!d.day.isValid()) {
                d.day = midnightOf(b.day);
                d.family = b.family;
            }
            addTotals(d.totals, b.totals);
        }
        return groups.values();
    }
    for (const UsageRecord& r : records) {
        if (r.date < from)
            continue;
        const QDate date = r.date.toLocalTime().date();
        Day& d = groups[{date, int(r.family)}];
        if (!d.day.isValid()) {
            d.day = midnightOf(date);
            d.family = r.family;
        }
        d.totals.add(r);
    }
    return groups.values();
}
