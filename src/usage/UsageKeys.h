// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// Seconds since 1970 in the shortest decimal form that reads back as the
// same double, always with a fractional part ("1797636732.0",
// "1797636732.25"). Record keys, day ids and warning keys are built with it.
QString secondsText(double seconds);
QString secondsText(const QDateTime& date);
