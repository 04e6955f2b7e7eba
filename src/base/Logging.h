// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// One logging category per area, "qv.<area>", for failures the program goes
// on after (a file that could not be written where nothing waits for the
// answer, a pool still busy at quit). Switched on and off with the usual
// QT_LOGGING_RULES ("qv.*=false"). A message names the file or the step and
// the system's reason, never a secret, a password or a file's contents.
Q_DECLARE_LOGGING_CATEGORY(lcBase)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
Q_DECLARE_LOGGING_CATEGORY(lcTerminals)
Q_DECLARE_LOGGING_CATEGORY(lcSmart)
Q_DECLARE_LOGGING_CATEGORY(lcVault)
Q_DECLARE_LOGGING_CATEGORY(lcAgent)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
