// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"

// The mode the periodic background backup runs ("--backup"): one pass, one
// line, status 0; when copies failed (a full disk), a second line that says
// how many and status 1, so the timer's unit shows the failure. It creates
// the support folder and the archive first, so it works before the
// application has ever been opened.
int CliModes::backup(QTextStream& out)
{
    Paths::ensure();
    const Backup::Counts counts = Backup::runCounting();
    if (counts.failed > 0) {
        out << tr_("Respaldo incompleto: %1 archivo(s) nuevos o actualizados en %2; %3 no se pudieron copiar")
                   .arg(counts.copied)
                   .arg(Paths::archive())
                   .arg(counts.failed)
            << '\n';
        out.flush();
        return 1;
    }
    out << tr_("Respaldo completo: %1 archivo(s) nuevos o actualizados en %2").arg(counts.copied).arg(Paths::archive())
        << '\n';
    out.flush();
    return 0;
}
