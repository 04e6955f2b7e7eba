// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"

// The mode the periodic background backup runs ("--backup"): one pass, one
// line, status 0. It creates the support folder and the archive first, so it
// works before the application has ever been opened.
int CliModes::backup(QTextStream& out)
{
    Paths::ensure();
    const int copied = Backup::run();
    out << tr_("Respaldo completo: %1 archivo(s) nuevos o actualizados en %2").arg(copied).arg(Paths::archive())
        << '\n';
    out.flush();
    return 0;
}
