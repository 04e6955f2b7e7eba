// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"

int CliModes::importChatGPT(const QString& path, QTextStream& out)
{
    Q_UNUSED(path);
    return notAvailable(out, tr_("La importación de ChatGPT"));
}
