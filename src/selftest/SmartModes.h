// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QTextStream;

// Two developer modes that drive smart mode from the command line through
// the SmartRunner the application uses; they need a running event loop's
// application object (the tools' events arrive through it).
namespace SmartBench {
// "--smart-bench <config.json>": every prompt of the configuration as one
// turn of a new session "medicion" (no automatic versions), one compact
// JSON line with sorted keys per prompt that added a turn; "config inválida"
// for a configuration it cannot use.
void run(const QString& configPath, QTextStream& out);
} // namespace SmartBench

namespace SmartE2E {
// "--smart-test <folder>": two fixed tasks in a mixed session
// "prueba-mixto" in the folder, then its ids, files and versions.
void run(const QString& folder, QTextStream& out);
} // namespace SmartE2E
