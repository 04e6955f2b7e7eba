// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackHttp.h"

#include <QHostAddress>
#include <QTcpSocket>

LoopbackHttp::LoopbackHttp()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection())
            serve(s);
    });
}

QString LoopbackHttp::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttp::setReply(int status, const QByteArray& body, const QByteArray& contentType)
{
    m_mode = Mode::reply;
    m_status = status;
    m_body = body;
    m_contentType = contentType;
}

void LoopbackHttp::serve(QTcpSocket* socket)
{
    auto* buffer = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                r.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        if (buffer->size() < end + 4 + length)
            return;
        r.body = buffer->mid(end + 4, length);
        buffer->clear();
        m_requests.append(r);
        switch (m_mode) {
        case Mode::closeAtOnce:
            socket->disconnectFromHost();
            return;
        case Mode::neverAnswer:
            return;
        case Mode::reply:
            break;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\n";
        if (!m_contentType.isEmpty())
            reply += "Content-Type: " + m_contentType + "\r\n";
        reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        socket->write(reply);
        socket->disconnectFromHost();
    });
}
