// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/VaultCLI.h"

#include <cerrno>

#include <unistd.h>

#include <QDir>

#include "agent/AgentSocket.h"
#include "base/L10n.h"

namespace {

const QString kSeparator = QStringLiteral("--");

void writeFd(QByteArrayView bytes, bool error)
{
    const int fd = error ? STDERR_FILENO : STDOUT_FILENO;
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace

bool VaultCLI::english()
{
    return L10n::language().startsWith(QLatin1String("en"));
}

QString VaultCLI::usage(bool english)
{
    if (english)
        return QStringLiteral(
            "Quorvantel AI vault: use a secret without seeing it. The app must be open.\n"
            "\n"
            "  vault list\n"
            "  vault use \"NAME\" --env VARIABLE -- program [arguments]\n"
            "  vault use \"NAME\" --stdin -- program [arguments]\n"
            "      [--field \"Label\"]   if the item has several secret fields\n"
            "\n"
            "The user sees the command and approves it with their fingerprint. The program is not interactive and "
            "does not go through a shell.");
    return QStringLiteral(
        "Bóveda de Quorvantel AI: usar un secreto sin verlo. La app debe estar abierta.\n"
        "\n"
        "  boveda lista\n"
        "  boveda usar \"NOMBRE\" --env VARIABLE -- programa [argumentos]\n"
        "  boveda usar \"NOMBRE\" --stdin -- programa [argumentos]\n"
        "      [--campo \"Etiqueta\"]   si el elemento tiene varios campos secretos\n"
        "\n"
        "El usuario ve el comando y lo aprueba con su huella. El programa no es interactivo y no pasa por una "
        "shell.");
}

std::optional<AgentRequest> VaultCLI::parse(const QStringList& words, const QString& cwd)
{
    if (words.isEmpty())
        return std::nullopt;
    const QString& first = words.constFirst();
    if (words.size() == 1 && (first == QLatin1String("lista") || first == QLatin1String("list"))) {
        AgentRequest list;
        list.command = QStringLiteral("list");
        list.cwd = cwd;
        return list;
    }
    if (first != QLatin1String("usar") && first != QLatin1String("use") && first != QLatin1String("run"))
        return std::nullopt;
    if (words.size() < 2)
        return std::nullopt;
    const qsizetype separator = words.indexOf(kSeparator);
    if (separator < 0 || separator == 1)
        return std::nullopt;
    AgentRequest run;
    run.command = QStringLiteral("run");
    run.item = words.at(1);
    run.argv = words.mid(separator + 1);
    run.cwd = cwd;
    for (qsizetype i = 2; i < separator;) {
        const QString& word = words.at(i);
        if (word == QLatin1String("--stdin")) {
            run.stdin = true;
            i += 1;
            continue;
        }
        const bool takesValue =
            word == QLatin1String("--env") || word == QLatin1String("--campo") || word == QLatin1String("--field");
        // The value must come before the "--".
        if (!takesValue || i + 1 >= separator)
            return std::nullopt;
        if (word == QLatin1String("--env"))
            run.envName = words.at(i + 1);
        else
            run.field = words.at(i + 1);
        i += 2;
    }
    if (run.argv.isEmpty())
        return std::nullopt;
    return run;
}

std::optional<AgentReply> VaultCLI::send(const AgentRequest& request, const QString& path)
{
    const std::optional<int> fd = AgentSocket::connect(path, AgentSocket::clientReceiveTimeout);
    if (!fd)
        return std::nullopt;
    AgentSocket::write(*fd, AgentRequests::encode(request));
    const std::optional<QByteArray> line = AgentSocket::readLine(*fd, AgentSocket::replyLimit);
    ::close(*fd);
    if (!line)
        return std::nullopt;
    return AgentReplies::decode(*line);
}

qint32 VaultCLI::main(const QStringList& words, const Writer& writer)
{
    const Writer& write = writer ? writer : Writer(writeFd);
    const auto say = [&write](const QString& text, bool error) {
        if (text.isEmpty())
            return;
        QByteArray bytes = text.toUtf8();
        if (!bytes.endsWith('\n'))
            bytes.append('\n');
        write(bytes, error);
    };

    const std::optional<AgentRequest> request = parse(words, QDir::currentPath());
    if (!request) {
        const QString text = usage(english());
        if (words.isEmpty()) {
            say(text, false);
            return 0;
        }
        say(text, true);
        return 2;
    }
    const std::optional<AgentReply> reply = send(*request, AgentSocket::path());
    if (!reply) {
        say(tr_("No hay respuesta. Abre Quorvantel AI Pro y, en la bóveda, activa el acceso para agentes."), true);
        return 3;
    }
    say(reply->out, false);
    say(reply->err, true);
    if (reply->error)
        say(*reply->error, true);
    if (reply->items) {
        if (reply->items->isEmpty())
            say(tr_("No hay elementos marcados para agentes."), false);
        else
            say(reply->items->join(u'\n'), false);
    }
    return reply->status;
}
