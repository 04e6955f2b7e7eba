// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"

int CliModes::vault(const QStringList& words, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(words);
    Q_UNUSED(out);
    err << tr_("La bóveda aún no está disponible en esta versión.") << '\n';
    err.flush();
    return 1;
}
