// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"

int CliModes::list(QTextStream& out)
{
    return notAvailable(out, tr_("El listado"));
}
