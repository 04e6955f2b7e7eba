// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropChecks.h"

#include <QList>
#include <QUrl>

#include "selftest/SelfTestRun.h"
#include "terminals/DropText.h"

void DropChecks::droppedFiles(const SelfTestRun& run)
{
    // Spaces, parentheses, single quotes, a dollar sign and a non-ASCII
    // letter; the file itself is not needed.
    const QString f1 = run.usage + QStringLiteral("/Captura de pantalla (1) 'final' $HOME ñ.png");
    {
        const QString t = DropText::text({QUrl::fromLocalFile(f1), QUrl::fromLocalFile(run.usage)});
        // printf prints every shell word of t on its own line.
        const QString out = SelfTestRun::sh(QStringLiteral("printf '%s\\n' ") + t);
        run.check(QStringLiteral("arrastrar: la shell recibe las rutas exactas, sin ejecutar nada"),
                  out == f1 + QLatin1Char('\n') + run.usage + QLatin1Char('\n'), t);
    }
    run.check(QStringLiteral("arrastrar: un nombre con salto de línea no se escribe"),
              DropText::text({QUrl::fromLocalFile(QStringLiteral("/tmp/a\nrm -rf x"))}).isEmpty());
}
