// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/L10n.h"

namespace {

// Modes whose subsystem has not landed say so and fail; none of them may
// report success.
int unavailable(QTextStream& out, const char* what)
{
    out << "Error: " << tr_("%1 aún no está disponible en esta versión.").arg(tr_(what)) << '\n';
    out.flush();
    return 1;
}

} // namespace

int CliModes::backup(QTextStream& out)
{
    return unavailable(out, "El respaldo");
}

int CliModes::importChatGPT(const QString& path, QTextStream& out)
{
    Q_UNUSED(path);
    return unavailable(out, "La importación de ChatGPT");
}

int CliModes::list(QTextStream& out)
{
    return unavailable(out, "El listado");
}

int CliModes::l10n(QTextStream& out)
{
    out << tr_("Pendiente") << " | " << tr_("Último respaldo: %1").arg(QStringLiteral("12:00")) << " | "
        << tr_("Leyendo %1/%2…").arg(1).arg(5) << '\n';
    out.flush();
    return 0;
}

int CliModes::vault(const QStringList& words, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(words);
    Q_UNUSED(out);
    err << tr_("La bóveda aún no está disponible en esta versión.") << '\n';
    err.flush();
    return 1;
}
