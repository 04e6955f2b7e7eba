// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgentChecks.h"

#include <sys/stat.h>

#include <variant>

#include <QFile>
#include <QFileInfo>

#include "agent/AgentInstall.h"
#include "agent/AgentRequest.h"
#include "agent/AgentRules.h"
#include "agent/VaultCLI.h"
#include "selftest/SelfTestRun.h"

namespace {

VaultItem element(VaultItem::Kind kind, const QString& title, const QString& value, std::optional<bool> agent)
{
    VaultItem item(kind);
    item.title = title;
    if (item.fields.size() > 1)
        item.fields[1].value = value;
    item.agentAccess = agent;
    return item;
}

AgentRequest runRequest(const QString& item)
{
    AgentRequest request;
    request.command = QStringLiteral("run");
    request.item = item;
    return request;
}

// The reply of the approved program that the vault command's `words` ask
// for in `folder`; nothing runs, and nothing comes back, when they do not
// parse.
std::optional<AgentReply> ran(const QStringList& words, const QString& folder, const QString& executable,
                              double timeout)
{
    const std::optional<AgentRequest> request = VaultCLI::parse(words, folder);
    if (!request)
        return std::nullopt;
    return AgentRules::run(*request, executable, AgentChecks::secret(), timeout);
}

bool yieldsSecret(const QString& item, const QList<VaultItem>& items)
{
    return std::holds_alternative<QString>(AgentRules::secret(runRequest(item), items));
}

} // namespace

QString AgentChecks::secret()
{
    return QStringLiteral("caracolas-Km4#t r");
}

QList<VaultItem> AgentChecks::items()
{
    return {
        element(VaultItem::Kind::login, QStringLiteral("demo-db"), secret(), true),
        element(VaultItem::Kind::login, QStringLiteral("privado"), QStringLiteral("nube-plateadas-905"), std::nullopt),
        element(VaultItem::Kind::card, QStringLiteral("tarjeta"), QStringLiteral("4242424242424242"), true),
    };
}

void AgentChecks::rules(const SelfTestRun& run, const QString& folder)
{
    {
        const auto parse = [&folder](const QStringList& words) { return VaultCLI::parse(words, folder); };
        // Only the first "--" ends the options; a later one belongs to the
        // program's words.
        const std::optional<AgentRequest> env = parse(
            {QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--env"), QStringLiteral("PGPASSWORD"),
             QStringLiteral("--"), QStringLiteral("psql"), QStringLiteral("-c"), QStringLiteral("x -- y")});
        bool ok =
            env && env->argv == QStringList{QStringLiteral("psql"), QStringLiteral("-c"), QStringLiteral("x -- y")};
        if (ok) {
            const std::optional<AgentRequest> list = parse({QStringLiteral("lista")});
            ok = list && list->command == QStringLiteral("list");
        }
        ok = ok && !parse({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("psql")})
             && !parse({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--otra"),
                        QStringLiteral("--"), QStringLiteral("x")});
        if (ok) {
            // No way of delivering the secret, then both ways at once.
            const std::optional<AgentRequest> none = parse(
                {QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--"), QStringLiteral("true")});
            ok = none && AgentRules::problem(*none).has_value();
        }
        if (ok) {
            const std::optional<AgentRequest> both =
                parse({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--stdin"),
                       QStringLiteral("--env"), QStringLiteral("A"), QStringLiteral("--"), QStringLiteral("true")});
            ok = both && AgentRules::problem(*both).has_value();
        }
        run.check(QStringLiteral("agentes: la orden se entiende y exige -- y una forma de entrega"), ok);
    }
    {
        bool ok = true;
        for (const QString& name :
             {QStringLiteral("PATH"), QStringLiteral("DYLD_INSERT_LIBRARIES"), QStringLiteral("LD_PRELOAD"),
              QStringLiteral("BASH_ENV"), QStringLiteral("NODE_OPTIONS"), QStringLiteral("minuscula"),
              QStringLiteral("A B")}) {
            if (AgentRules::validVariable(name)) {
                ok = false;
                break;
            }
        }
        ok = ok && AgentRules::validVariable(QStringLiteral("PGPASSWORD"))
             && AgentRules::isDeceptive(QStringLiteral("rm") + QChar(0x202E) + QStringLiteral("fdp"))
             && AgentRules::isDeceptive(QStringLiteral("a") + QChar(0x1B) + QStringLiteral("[2Kb"))
             && !AgentRules::isDeceptive(QStringLiteral("línea\nnormal"));
        run.check(QStringLiteral("agentes: variables peligrosas y caracteres ocultos se rechazan"), ok);
    }
    {
        const QList<VaultItem> list = items();
        run.check(QStringLiteral("agentes: solo lo marcado; tarjetas nunca"),
                  yieldsSecret(QStringLiteral("DEMO-DB"), list) && !yieldsSecret(QStringLiteral("privado"), list)
                      && !yieldsSecret(QStringLiteral("tarjeta"), list)
                      && !yieldsSecret(QStringLiteral("no-existe"), list));
    }
    {
        // The Base64 of the secret followed by a line feed, as a program
        // that echoes it prints it.
        const QString s = secret();
        const QString base64 = QString::fromLatin1((s + QLatin1Char('\n')).toUtf8().toBase64());
        const QString hex = QString::fromLatin1(s.toUtf8().toHex());
        const QString output = QStringLiteral("a ") + s + QStringLiteral(" b ") + base64 + QStringLiteral(" c ") + hex;
        const QString r = AgentRules::redact(output.toUtf8(), s);
        run.check(QStringLiteral("agentes: el secreto se tapa en la salida (texto, base64, hex)"),
                  !r.contains(s) && !r.contains(base64.left(16)) && !r.contains(hex), r);
    }
    run.check(QStringLiteral("agentes: avisa con programas que pueden revelar lo que reciben"),
              AgentRules::isRisky(QStringLiteral("/bin/sh")) && AgentRules::isRisky(QStringLiteral("/usr/bin/curl"))
                  && !AgentRules::isRisky(QStringLiteral("/bin/ls")));
}

void AgentChecks::programs(const SelfTestRun& run, const QString& folder)
{
    {
        const std::optional<AgentReply> reply =
            ran({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--stdin"), QStringLiteral("--"),
                 QStringLiteral("/bin/sleep"), QStringLiteral("5")},
                folder, QStringLiteral("/bin/sleep"), 0.3);
        run.check(QStringLiteral("agentes: un programa colgado se detiene"), reply && reply->status == 124);
    }
    {
        // The background child keeps the output open for three more
        // seconds; the reply does not wait for it.
        const std::optional<AgentReply> reply =
            ran({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--stdin"), QStringLiteral("--"),
                 QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 3 & echo listo")},
                folder, QStringLiteral("/bin/sh"), 90);
        const QString out = reply ? reply->out : QString();
        run.check(QStringLiteral("agentes: un proceso hijo que sigue abierto no cuelga ni cierra la app"),
                  reply && reply->status == 0 && out == QStringLiteral("listo\n"), out);
    }
    {
        const QString script = folder + QStringLiteral("/ls");
        SelfTestRun::write(QStringLiteral("#!/bin/sh\n"), script);
        ::chmod(QFile::encodeName(script).constData(), 0700);
        const QString path = AgentRules::defaultSearchPath();
        // The bare name is the system's ls (on a merged /usr the same file
        // as /bin/ls), never the script beside the agent.
        const std::optional<QString> bare = AgentRules::executable(QStringLiteral("ls"), folder, path);
        bool ok = bare
                  && QFileInfo(*bare).canonicalFilePath() == QFileInfo(QStringLiteral("/bin/ls")).canonicalFilePath()
                  && QFileInfo(*bare).canonicalFilePath() != QFileInfo(script).canonicalFilePath();
        if (ok) {
            const std::optional<QString> relative = AgentRules::executable(QStringLiteral("./ls"), folder, path);
            ok = relative && relative->endsWith(QStringLiteral("/ls"));
        }
        ok = ok && AgentRules::isRisky(script);
        run.check(QStringLiteral("agentes: el programa se busca con el PATH de la app, no en la carpeta del agente"),
                  ok);
    }
}

void AgentChecks::installation(const SelfTestRun& run, const QString& folder)
{
    const QString claude = folder + QStringLiteral("/claude");
    const QString codex = folder + QStringLiteral("/codex");
    // A skill file of the user's own, without the marker line.
    const QString own = codex + QStringLiteral("/skills/boveda/SKILL.md");
    SelfTestRun::makeFolder(claude);
    SelfTestRun::write(QStringLiteral("mi propia skill"), own);

    const QList<AgentInstall::Target> spanish = AgentInstall::targets(claude, codex, false);
    const QStringList installed = AgentInstall::install(spanish, folder + QStringLiteral("/con espacio/boveda"), false);
    const QString spanishSkill =
        QString::fromUtf8(SelfTestRun::readBytes(claude + QStringLiteral("/skills/boveda/SKILL.md")));
    const QList<AgentInstall::Target> english = AgentInstall::targets(claude, codex, true);
    (void)AgentInstall::install(english, QStringLiteral("/x/vault"), true);
    const QString englishSkill =
        QString::fromUtf8(SelfTestRun::readBytes(claude + QStringLiteral("/skills/vault/SKILL.md")));
    {
        bool ok = spanishSkill.contains(QStringLiteral("name: boveda"))
                  && spanishSkill.contains(QStringLiteral("usar \"NOMBRE\""))
                  && englishSkill.contains(QStringLiteral("name: vault"))
                  && englishSkill.contains(QStringLiteral("/x/vault' use \"NAME\""))
                  && !SelfTestRun::exists(claude + QStringLiteral("/skills/boveda"))
                  && AgentInstall::installed(english) == QStringList{QStringLiteral("Claude"), QStringLiteral("Codex")};
        if (ok) {
            const std::optional<AgentRequest> request = VaultCLI::parse(
                {QStringLiteral("use"), QStringLiteral("x"), QStringLiteral("--field"), QStringLiteral("F"),
                 QStringLiteral("--stdin"), QStringLiteral("--"), QStringLiteral("cat")},
                folder);
            ok = request && request->field == QStringLiteral("F");
        }
        run.check(QStringLiteral(
                      "agentes: el comando sigue el idioma (/boveda en español, /vault en inglés) y no quedan los dos"),
                  ok);
    }
    AgentInstall::uninstall(spanish);
    {
        QStringList quoted;
        for (const QString& name : installed)
            quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
        run.check(QStringLiteral("agentes: instala el comando sin pisar archivos tuyos y se puede quitar"),
                  installed == QStringList{QStringLiteral("Claude")}
                      && SelfTestRun::readBytes(own) == QByteArrayLiteral("mi propia skill")
                      && !SelfTestRun::exists(claude + QStringLiteral("/skills/boveda")),
                  QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    {
        const QString shim = folder + QStringLiteral("/bin/boveda");
        AgentInstall::writeShim(QStringLiteral("/Apps/Mi App/x"), shim);
        run.check(QStringLiteral("agentes: el atajo es solo tuyo"),
                  QString::fromUtf8(SelfTestRun::readBytes(shim)).contains(QStringLiteral("'/Apps/Mi App/x' boveda"))
                      && SelfTestRun::permissions(shim) == 0700);
    }
}
