// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgentSocketChecks.h"

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <QFile>

#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"
#include "agent/AgentSocket.h"
#include "selftest/SelfTestRun.h"

namespace {

// One request sent the way the vault command sends it: connect, one line
// out, one line back. Nothing when nobody answers.
std::optional<AgentReply> send(const AgentRequest& request, const QString& path)
{
    const std::optional<int> fd = AgentSocket::connect(path, 20);
    if (!fd)
        return std::nullopt;
    AgentSocket::write(*fd, AgentRequests::encode(request));
    const std::optional<QByteArray> line = AgentSocket::readLine(*fd, AgentSocket::replyLimit);
    ::close(*fd);
    if (!line)
        return std::nullopt;
    return AgentReplies::decode(*line);
}

} // namespace

void AgentSocketChecks::socket(const SelfTestRun& run, const QString& folder)
{
    const QString path = folder + QStringLiteral("/a.sock");
    int listening = AgentSocket::listen(path).value_or(-1);
    {
        const int bits = SelfTestRun::permissions(path);
        run.check(QStringLiteral("agentes: el socket es solo de tu usuario"), bits == 0600, QString::number(bits, 8));
    }

    // Stopped the way the server stops: the listening socket shut down and
    // closed, its file removed.
    if (listening >= 0) {
        ::shutdown(listening, SHUT_RDWR);
        ::close(listening);
        listening = -1;
        QFile::remove(path);
    }
    {
        AgentRequest list;
        list.command = QStringLiteral("list");
        const std::optional<AgentReply> reply = send(list, path);
        run.check(QStringLiteral("agentes: apagado, no hay quien responda"),
            !reply.has_value() && !SelfTestRun::exists(path));
    }
}
