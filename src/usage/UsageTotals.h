// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include "usage/UsageRecord.h"

// Running sums of records.
struct UsageTotals
{
    qint64 input = 0;
    qint64 cached = 0;
    qint64 output = 0;
    qint64 replies = 0; // records summed; not part of total()

    qint64 total() const { return input + cached + output; }

    void add(const UsageRecord& record)
    {
        input += record.input;
        cached += record.cached;
        output += record.output;
        ++replies;
    }

    friend bool operator==(const UsageTotals&, const UsageTotals&) = default;
};
