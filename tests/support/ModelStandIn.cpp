// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ModelStandIn::ModelStandIn(const QStringList& env)
{
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(e);
    }
    m_process.setProgram(QStringLiteral("node"));
    m_process.setArguments({QStringLiteral(QV_SOURCE_DIR "/tests/tools/model-api/server.js")});
    m_process.start();
    QByteArray out;
    while (m_process.waitForReadyRead(10000)) {
        out += m_process.readAllStandardOutput();
        if (out.contains('\n'))
            break;
    }
    if (out.startsWith("listening "))
        m_port = out.mid(10).trimmed().toInt();
}

ModelStandIn::~ModelStandIn()
{
    stop();
}

void ModelStandIn::stop()
{
    m_process.kill();
    m_process.waitForFinished();
}

bool ModelStandIn::reachable() const
{
    if (m_port <= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(m_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}
