// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "settings/UpdateRelease.h"

// The outcome of one update check, for the view that reports it.
struct UpdateCheckResult
{
    enum class Outcome {
        upToDate,  // the feed announces this version or an older one
        available, // the feed announces a later version: `release`
        failed,    // the feed could not be fetched, read or verified
    };

    Outcome outcome = Outcome::failed;
    std::optional<UpdateRelease> release; // set for upToDate and available
    QString message;                      // the Spanish text to show
    bool userInitiated = false;           // started by the user, not by the daily schedule

    friend bool operator==(const UpdateCheckResult&, const UpdateCheckResult&) = default;
};

Q_DECLARE_METATYPE(UpdateCheckResult)
