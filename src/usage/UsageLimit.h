// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>

// One reading of one rate-limit window of an AI tool.
struct UsageLimit
{
    double usedPercent = 0;            // share of the window used, 0-100 as the tool reports it (not clamped)
    int windowMinutes = 0;             // 300 = five hours, 10080 = one week
    std::optional<QDateTime> resetsAt; // absent when the tool did not say
    QDateTime date;                    // when the reading was taken

    friend bool operator==(const UsageLimit&, const UsageLimit&) = default;
};
