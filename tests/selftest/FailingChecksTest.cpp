// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "selftest/AgentSocketChecks.h"
#include "selftest/GitChecks.h"
#include "selftest/SelfTestRun.h"
#include "selftest/ShellChecks.h"
#include "selftest/VaultChecks.h"
#include "workspace/Git.h"

namespace {

QStringList lines;

SelfTestRun collecting()
{
    lines.clear();
    SelfTestRun run;
    run.sink = [](const QString& text) { lines.append(text); };
    return run;
}

} // namespace

// A marker that already exists is what a command run by the shell would
// leave: the checks that look for it fail, the others are unaffected.
TEST(FailingChecks, AnExistingMarkerFailsTheQuotingChecks)
{
    SelfTestRun run = collecting();
    run.ownMarker = Sandbox::current().root() + QStringLiteral("/quorvantel-own-marcador");
    ASSERT_TRUE(writeFile(run.ownMarker, "x"));
    ShellChecks::quoting(run);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("❌ seguridad: shellQuote devuelve el texto tal cual y no ejecuta nada \n"),
                         QStringLiteral("✅ seguridad: ids de sesión peligrosos se rechazan \n"),
                         QStringLiteral("❌ seguridad: el modelo va entre comillas \n"),
                     }));

    ASSERT_TRUE(QFile::remove(run.ownMarker));
    run = collecting();
    run.ownMarker = Sandbox::current().root() + QStringLiteral("/quorvantel-own-marcador");
    ShellChecks::quoting(run);
    EXPECT_EQ(lines.filter(QStringLiteral("✅")).size(), 3);
    EXPECT_FALSE(SelfTestRun::exists(run.ownMarker));
}

// Without git every git check that needs a repository fails with its line,
// and the run goes on to the next one.
TEST(FailingChecks, WithoutGitTheGitChecksFailAndEveryLineIsStillPrinted)
{
    Git::setExecutableForTesting(std::optional<std::optional<QString>>(std::optional<QString>()));
    SelfTestRun run = collecting();
    GitChecks::safety(run);
    GitChecks::versions(run);
    Git::setExecutableForTesting(std::nullopt);

    ASSERT_EQ(lines.size(), 10) << lines.join(QString()).toStdString();
    const QStringList mustFail = {
        QStringLiteral("git: ver cambios no modifica el índice del repositorio"),
        QStringLiteral("git init + versión inicial"),
        QStringLiteral("detecta cambios"),
        QStringLiteral("diff de cambios sin guardar"),
        QStringLiteral("guardar iteración"),
        QStringLiteral("historial con 2 versiones"),
        QStringLiteral("diff de una versión"),
    };
    for (const QString& name : mustFail) {
        EXPECT_EQ(lines.filter(QStringLiteral("❌ ") + name + QLatin1Char(' ')).size(), 1) << name.toStdString();
    }
    // Nothing ran, so no program of the prepared repositories ran either.
    EXPECT_EQ(lines.first(), QStringLiteral("✅ seguridad git: no ejecuta fsmonitor ni hooks del repositorio "
                                            "fsmonitor:false hook:false\n"));

    for (const QString& folder : {run.evil, run.evil2, run.own, run.versions}) {
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QLatin1Char('/'))) << folder.toStdString();
        SelfTestRun::removeFolder(folder);
    }
}

// A vault that cannot be made ends the vault block with one line carrying
// the error; the checks after the block still print theirs.
TEST(FailingChecks, AVaultThatCannotBeMadeEndsTheBlockWithOneErrorLine)
{
    // The vault folder would have to be made inside a regular file.
    const QString folder = Sandbox::current().root() + QStringLiteral("/archivo-normal");
    ASSERT_TRUE(writeFile(folder, "x"));
    const SelfTestRun run = collecting();
    VaultChecks::vault(run, folder);
    ASSERT_EQ(lines.size(), 8) << lines.join(QString()).toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("❌ bóveda cannotWrite\n"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("✅ bóveda: PBKDF2-SHA256 da el valor de referencia ")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("✅ bóveda: probar cada contraseña cuesta")));
    EXPECT_EQ(lines.mid(3), (QStringList{
                                QStringLiteral("✅ bóveda: contraseña maestra floja se rechaza \n"),
                                QStringLiteral("✅ bóveda: el generador da contraseñas de 20 y distintas \n"),
                                QStringLiteral("✅ bóveda: la búsqueda no mira los campos secretos \n"),
                                QStringLiteral("✅ bóveda: pide consentimiento antes de usarse y lo recuerda \n"),
                                QStringLiteral("✅ bóveda: lo copiado va marcado como secreto y se borra solo \n"),
                            }));
}

// A socket path longer than a socket address takes cannot be listened on:
// the permission check fails with "0", every request that needs a reply
// fails, and nothing was ever put to the user.
TEST(FailingChecks, AServerThatCannotListenFailsEveryCheckThatNeedsAReply)
{
    const QString folder = Sandbox::current().root() + QLatin1Char('/') + QString(120, QLatin1Char('s'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const SelfTestRun run = collecting();
    AgentSocketChecks::socket(run, folder);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("❌ agentes: el socket es solo de tu usuario 0\n"),
                         QStringLiteral("❌ agentes: el programa recibe el secreto y la respuesta no lo contiene nil\n"),
                         QStringLiteral("❌ agentes: también por la entrada estándar nil\n"),
                         QStringLiteral("❌ agentes: la lista da solo los nombres marcados \n"),
                         QStringLiteral("❌ agentes: si rechazas, no se abre la bóveda ni se ejecuta \n"),
                         QStringLiteral("✅ agentes: una petición no válida ni siquiera te pregunta \n"),
                         QStringLiteral("✅ agentes: apagado, no hay quien responda \n"),
                     }));
}
