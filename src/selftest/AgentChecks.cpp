// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgentChecks.h"

#include <sys/stat.h>

#include <variant>

#include <QFile>
#include <QFileInfo>

#include "agent/AgentRequest.h"
#include "agent/AgentRules.h"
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

// The request of a call that gives the secret on standard input, as the
// vault command makes it from its words.
AgentRequest stdinRequest(const QStringList& argv, const QString& folder)
{
    AgentRequest request = runRequest(QStringLiteral("demo-db"));
    request.stdin = true;
    request.argv = argv;
    request.cwd = folder;
    return request;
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

void AgentChecks::rules(const SelfTestRun& run)
{
    {
        bool ok = true;
        for (const QString& name : { QStringLiteral("PATH"), QStringLiteral("DYLD_INSERT_LIBRARIES"),
                 QStringLiteral("LD_PRELOAD"), QStringLiteral("BASH_ENV"), QStringLiteral("NODE_OPTIONS"),
                 QStringLiteral("minuscula"), QStringLiteral("A B") }) {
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
                && !yieldsSecret(QStringLiteral("tarjeta"), list) && !yieldsSecret(QStringLiteral("no-existe"), list));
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
        const AgentReply reply
            = AgentRules::run(stdinRequest({ QStringLiteral("/bin/sleep"), QStringLiteral("5") }, folder),
                QStringLiteral("/bin/sleep"), secret(), 0.3);
        run.check(QStringLiteral("agentes: un programa colgado se detiene"), reply.status == 124);
    }
    {
        const AgentReply reply = AgentRules::run(
            stdinRequest(
                { QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 3 & echo listo") }, folder),
            QStringLiteral("/bin/sh"), secret(), 90);
        run.check(QStringLiteral("agentes: un proceso hijo que sigue abierto no cuelga ni cierra la app"),
            reply.status == 0 && reply.out == QStringLiteral("listo\n"), reply.out);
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
        run.check(
            QStringLiteral("agentes: el programa se busca con el PATH de la app, no en la carpeta del agente"), ok);
    }
}
