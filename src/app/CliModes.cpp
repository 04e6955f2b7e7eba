// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "base/L10n.h"

int CliModes::notAvailable(QTextStream& out, const QString& what)
{
    out << "Error: " << tr_("%1 aún no está disponible en esta versión.").arg(what) << '\n';
    out.flush();
    return 1;
}

int CliModes::l10n(QTextStream& out)
{
    out << tr_("Pendiente") << " | " << tr_("Último respaldo: %1").arg(QStringLiteral("12:00")) << " | "
        << tr_("Leyendo %1/%2…").arg(1).arg(5) << '\n';
    out.flush();
    return 0;
}

QString CliModes::prepareSelfTestSupport()
{
    if (!qEnvironmentVariableIsSet("QUORVANTEL_SUPPORT")) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString folder = QDir::tempPath() + QLatin1String("/quorvantel-selftest-") + uuid;
        qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(folder));
    }
    return qEnvironmentVariable("QUORVANTEL_SUPPORT");
}
