// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Logging.h"

// Defines the categories declared in the header, each under its own "qv." name, so that one area
// can be filtered without the others.
Q_LOGGING_CATEGORY(lcBase, "qv.base")
Q_LOGGING_CATEGORY(lcSettings, "qv.settings")
Q_LOGGING_CATEGORY(lcCatalogue, "qv.catalogue")
Q_LOGGING_CATEGORY(lcWorkspace, "qv.workspace")
Q_LOGGING_CATEGORY(lcTerminals, "qv.terminals")
Q_LOGGING_CATEGORY(lcSmart, "qv.smart")
Q_LOGGING_CATEGORY(lcVault, "qv.vault")
Q_LOGGING_CATEGORY(lcAgent, "qv.agent")
Q_LOGGING_CATEGORY(lcStore, "qv.store")
