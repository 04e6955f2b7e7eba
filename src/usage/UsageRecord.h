// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include "catalogue/SessionInfo.h"

// One model reply's token counts, as a tool logged it.
struct UsageRecord
{
    // Identity of the reply across files: "claude:<message id>" or
    // "codex:<total>:<input>:<output>" of the running totals.
    QString key;
    QDateTime date;                 // when the reply was logged
    Family family = Family::claude; // claude for transcripts, openai for rollouts
    QString model;                  // model identifier as the tool logged it
    qint64 input = 0;               // new input tokens (for Claude, cache writes included)
    qint64 cached = 0;              // input tokens read back from the prompt cache
    qint64 output = 0;

    qint64 total() const { return input + cached + output; }

    friend bool operator==(const UsageRecord&, const UsageRecord&) = default;
};

// Takes the fields in declaration order, the family by its raw text.
size_t qHash(const UsageRecord& record, size_t seed = 0);
