// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

// A one-thread HTTP/1.1 stand-in on 127.0.0.1 for the tests: it reads each
// request whole (headers and Content-Length body), records it and answers
// with the reply set by the test, then closes the connection. It runs on
// the test's event loop (waitFor turns it).
class LoopbackHttp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttp)

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    enum class Mode {
        reply,       // answer with status and body
        closeAtOnce, // close the connection without a byte of reply
        neverAnswer, // keep the connection open and silent
    };

    LoopbackHttp();

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    void setReply(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    void setMode(Mode mode) { m_mode = mode; }

    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Request> m_requests;
    Mode m_mode = Mode::reply;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
};
