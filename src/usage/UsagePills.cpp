// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsagePills.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QStringList>

#include "base/L10n.h"
#include "usage/FormatTokens.h"
#include "usage/UsageStore.h"

qint64 UsagePills::roundedPercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // std::round rounds halves away from zero.
    return static_cast<qint64>(std::round(percent));
}

QString UsagePills::percentText(double percent)
{
    return QString::number(roundedPercent(percent)) + QLatin1String(" %");
}

QString UsagePills::stateColour(const std::optional<UsageLimit>& limit)
{
    if (!limit)
        return QStringLiteral("secondary");
    const double p = limit->usedPercent;
    if (p >= kHot)
        return QStringLiteral("red");
    if (p >= kOrange)
        return QStringLiteral("orange");
    return QStringLiteral("green");
}

double UsagePills::barWidth(double percent)
{
    // A reading that is not a number fills the least; below 0 likewise.
    const double p = std::isfinite(percent) ? std::min(percent, 100.0) : 0.0;
    return std::max(p * kTrackWidth / 100.0, kMinimumFill);
}

QString UsagePills::resetText(const QDateTime& at)
{
    const QLocale locale;
    const QDateTime local = at.toLocalTime();
    const QString date = locale.toString(local.date(), QStringLiteral("d MMM yyyy"));
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    return tr_("Se renueva: %1").arg(date + QLatin1String(", ") + time);
}

QString UsagePills::help(Family family, const UsageSnapshot& snapshot)
{
    const QList<UsageLimit>& limits = family == Family::claude ? snapshot.claudeLimits : snapshot.codexLimits;
    if (limits.isEmpty()) {
        return family == Family::openai
                   ? tr_("Sin dato de límite todavía. Pulsa para ver las estadísticas.")
                   : tr_("Claude: el porcentaje aparece después de la primera respuesta en una terminal de la app. "
                         "Pulsa para ver las estadísticas.");
    }
    QStringList lines;
    for (const UsageLimit& limit : limits) {
        QString line = windowName(limit.windowMinutes) + QLatin1String(": ") + percentText(limit.usedPercent);
        if (limit.resetsAt)
            line += QStringLiteral(" · ") + resetText(*limit.resetsAt);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

UsagePills::Pill UsagePills::pill(Family family, const UsageSnapshot& snapshot, const QDateTime& now)
{
    Pill p;
    p.family = family;
    p.limit = snapshot.tightest(family);
    p.percent = p.limit ? p.limit->usedPercent : 0;
    p.hot = p.percent >= kHot;
    p.stateColour = stateColour(p.limit);
    p.markSymbol = p.hot ? QStringLiteral("exclamationmark.triangle.fill") : QString();
    p.name = family == Family::openai ? QStringLiteral("ChatGPT") : QStringLiteral("Claude");
    if (p.limit) {
        p.valueIsTokens = false;
        p.value = p.percent >= 100 ? tr_("agotado") : percentText(p.percent);
        p.showsBar = true;
        p.barWidth = barWidth(p.percent);
        p.barColour = p.hot ? QStringLiteral("white") : p.stateColour;
    } else {
        // New tokens only: what was re-read from the cache is not spent.
        const UsageTotals today = snapshot.totals(family, 1, now);
        p.value = formatTokens(today.input + today.output);
    }
    p.foreground = p.hot ? QStringLiteral("white") : QStringLiteral("primary");
    p.background = p.hot ? QStringLiteral("red") : p.stateColour;
    p.backgroundOpacity = p.hot ? 1 : 0.18;
    p.borderColour = p.stateColour;
    p.borderOpacity = p.limit ? 0.9 : 0.35;
    p.borderWidth = p.percent >= kOrange ? 2 : 1;
    p.pulseOpacity = p.hot ? 0.55 : 1;
    p.help = help(family, snapshot);
    return p;
}

QList<UsagePills::Pill> UsagePills::pills(const UsageSnapshot& snapshot, const QDateTime& now)
{
    return {pill(Family::claude, snapshot, now), pill(Family::openai, snapshot, now)};
}
