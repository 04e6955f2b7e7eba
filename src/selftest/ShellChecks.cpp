// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellChecks.h"

#include <QStringList>

#include "catalogue/ShellCommands.h"
#include "launch/NewSessionPaths.h"
#include "selftest/SelfTestRun.h"

namespace {

const QString idA = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString idB = QStringLiteral("66666666-7777-8888-9999-000000000000");
const QString idU = QStringLiteral("01a21069-1647-7131-9139-9fd5b6e116b7");

// Texts that would create the marker if a shell ever executed them.
QStringList injections(const QString& marker)
{
    return {
        QStringLiteral("x'; touch ") + marker + QStringLiteral("; echo '"),
        QStringLiteral("$(touch ") + marker + QStringLiteral(")"),
        QStringLiteral("`touch ") + marker + QStringLiteral("`"),
        QStringLiteral("a\"; touch ") + marker + QStringLiteral("; \""),
        QStringLiteral("\n touch ") + marker,
    };
}

} // namespace

void ShellChecks::quoting(const SelfTestRun& run)
{
    const QStringList texts = injections(run.ownMarker);
    {
        bool ok = true;
        for (const QString& text : texts) {
            if (SelfTestRun::sh(QStringLiteral("printf %s ") + ShellCommands::quote(text)) != text) {
                ok = false;
                break;
            }
        }
        ok = ok && !SelfTestRun::exists(run.ownMarker);
        run.check(QStringLiteral("seguridad: shellQuote devuelve el texto tal cual y no ejecuta nada"), ok);
    }
    {
        const bool ok = !ShellCommands::resume(false, QStringLiteral("a; touch /tmp/x"))
                        && !ShellCommands::resume(true, QStringLiteral("$(id)"))
                        && !ShellCommands::resume(false, QStringLiteral("../x"))
                        && !ShellCommands::resume(false, QString())
                        && ShellCommands::resume(false, idU)
                               == QStringLiteral("claude --resume '01a21069-1647-7131-9139-9fd5b6e116b7'");
        run.check(QStringLiteral("seguridad: ids de sesión peligrosos se rechazan"), ok);
    }
    {
        QString command = ShellCommands::start(false, texts.at(0));
        command.replace(QStringLiteral("claude"), QStringLiteral("true #"));
        SelfTestRun::sh(QStringLiteral("echo ") + command);
        const bool ok =
            !SelfTestRun::exists(run.ownMarker)
            && ShellCommands::start(true, QStringLiteral("gpt-6-luna")) == QStringLiteral("codex -m 'gpt-6-luna'");
        run.check(QStringLiteral("seguridad: el modelo va entre comillas"), ok);
    }
}

void ShellChecks::parallelCopies(const SelfTestRun& run)
{
    run.check(QStringLiteral("en paralelo: la copia de Claude tiene su propio id"),
              ShellCommands::fork(false, idA, idB, QString())
                  == QStringLiteral("claude --resume '11111111-2222-3333-4444-555555555555' --fork-session "
                                    "--session-id '66666666-7777-8888-9999-000000000000'"));
    run.check(QStringLiteral("en paralelo: la copia de Codex con otro modelo"),
              ShellCommands::fork(true, idA, idB, QStringLiteral("gpt-6-luna"))
                  == QStringLiteral("codex fork -m 'gpt-6-luna' '11111111-2222-3333-4444-555555555555'"));
    run.check(QStringLiteral("en paralelo: ids peligrosos se rechazan"),
              !ShellCommands::fork(false, QStringLiteral("a; rm -rf /"), idB, QString()));
}

void ShellChecks::newSessionCommands(const SelfTestRun& run)
{
    run.check(QStringLiteral("Comando Claude"), NewSessionPaths::command(Source::claude, QStringLiteral("opus"))
                                                    == QStringLiteral("claude --model 'opus'"));
    run.check(QStringLiteral("Comando Codex"), NewSessionPaths::command(Source::codex, QStringLiteral("gpt-6-luna"))
                                                   == QStringLiteral("codex -m 'gpt-6-luna'"));
}
