// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "base/L10n.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int peerTimeoutMs = 2000;

// The peer of a connected local socket runs as this user.
bool sameUser(qintptr fd)
{
    struct ucred cred
    {
    };
    socklen_t len = sizeof cred;
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == getuid();
}

QByteArray encode(const QStringList& addresses, const QString& token)
{
    QJsonObject o;
    o.insert(u"addresses"_s, QJsonArray::fromStringList(addresses));
    o.insert(u"token"_s, token);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        // Only the lock holder ever made this file.
        QFile::remove(socketPath());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_folder + u"/instancia.lock"_s;
}

QString SingleInstance::socketPath() const
{
    return m_folder + u"/instancia.sock"_s;
}

QString SingleInstance::environmentToken()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

SingleInstance::Role SingleInstance::start(const QStringList& addresses, const QString& token, int waitMs)
{
    if (takeLock()) {
        // Without a listener this instance still holds the lock, so nothing
        // else writes the folder's files; later starts say it does not
        // answer.
        listen();
        return Role::First;
    }
    if (m_lockFd < 0 && !m_error.isEmpty())
        return Role::Failed;
    return handOver(addresses, token, waitMs);
}

bool SingleInstance::takeLock()
{
    QDir().mkpath(m_folder);
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = tr_("No se pudo abrir %1: %2").arg(lockPath(), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::listen()
{
    // Holding the lock, any socket file here is a crashed instance's.
    QFile::remove(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    if (!m_server->listen(socketPath())) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(peerTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->property("qvDone").toBool())
        return;
    QByteArray buffer = socket->property("qvBuffer").toByteArray();
    buffer += socket->read(maxMessageBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > maxMessageBytes)
            socket->abort();
        else
            socket->setProperty("qvBuffer", buffer);
        return;
    }
    socket->setProperty("qvDone", true);
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.left(end));
    if (!doc.isObject()) {
        socket->abort();
        return;
    }
    QStringList addresses;
    for (const QJsonValue& v : doc.object().value(u"addresses"_s).toArray())
        if (v.isString())
            addresses << v.toString();
    const QString token = doc.object().value(u"token"_s).toString();
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT received(addresses, token);
}

SingleInstance::Role SingleInstance::handOver(const QStringList& addresses, const QString& token, int waitMs)
{
    const QByteArray message = encode(addresses, token);
    if (message.size() > maxMessageBytes) {
        m_error = tr_("Las direcciones recibidas son demasiado largas.");
        return Role::Failed;
    }
    // The first instance may hold the lock a moment before it listens.
    QDeadlineTimer deadline(waitMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(message);
            if (socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) {
                while (!socket.canReadLine()
                       && socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                    ;
                if (socket.readLine().trimmed() == "ok")
                    return Role::HandedOver;
            }
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    m_error = tr_("Quorvantel AI Pro ya está abierto con esta carpeta de soporte, pero no responde.");
    return Role::Failed;
}
