// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The environment of every AI tool process the system starts: this
// process's environment without the variables a surrounding Claude Code or
// Codex session leaves behind (so a tool started from a terminal inside one
// does not think it is nested), with session persistence forced on and the
// usual install folders of the tools in front of PATH.
namespace CleanEnv {

// Computed anew on every call, from the current environment.
QMap<QString, QString> forTools();

// `env` as KEY=VALUE entries, the form Spawn and forkpty take.
QStringList entries(const QMap<QString, QString>& env);

} // namespace CleanEnv
