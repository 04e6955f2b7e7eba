// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentSocket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

#include "catalogue/Paths.h"

namespace {

// The address for `path`: zero-filled, AF_UNIX, the path's bytes with room
// for the terminating zero. An empty path would name an abstract socket and
// a NUL would cut the path short, so neither gives an address.
std::optional<sockaddr_un> address(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    if (bytes.isEmpty() || bytes.size() > AgentSocket::maxPathBytes || bytes.contains('\0'))
        return std::nullopt;
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    static_assert(sizeof addr.sun_path > AgentSocket::maxPathBytes);
    std::memcpy(addr.sun_path, bytes.constData(), size_t(bytes.size()));
    return addr;
}

// Not retried on EINTR: on Linux the descriptor is gone either way.
void closeFd(int fd)
{
    ::close(fd);
}

} // namespace

QString AgentSocket::path()
{
    return Paths::support() + QLatin1String("/agentes.sock");
}

std::optional<int> AgentSocket::listen(const QString& path)
{
    const std::optional<sockaddr_un> addr = address(path);
    if (!addr)
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const QByteArray file = QFile::encodeName(path);
    // A stale socket file of an earlier run is replaced.
    ::unlink(file.constData());
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0
                    && ::chmod(file.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, backlog) == 0;
    if (!ok) {
        closeFd(fd);
        return std::nullopt;
    }
    return fd;
}

std::optional<int> AgentSocket::accept(int listenFd)
{
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Interrupted, or a connection that went away before it was
            // taken: wait for the next one.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return std::nullopt;
        }
        if (!peerIsSameUser(fd) || !setReceiveTimeout(fd, serverReceiveTimeout)) {
            closeFd(fd);
            continue;
        }
        return fd;
    }
}

std::optional<int> AgentSocket::connect(const QString& path, int receiveTimeout)
{
    const std::optional<sockaddr_un> addr = address(path);
    if (!addr)
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
    } while (rc != 0 && errno == EINTR);
    // The answer may carry program output: it is only taken from a server
    // of our own user.
    if (rc != 0 || !peerIsSameUser(fd) || !setReceiveTimeout(fd, receiveTimeout)) {
        closeFd(fd);
        return std::nullopt;
    }
    return fd;
}

bool AgentSocket::peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

bool AgentSocket::setReceiveTimeout(int fd, int seconds)
{
    timeval tv{};
    tv.tv_sec = seconds;
    tv.tv_usec = 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void AgentSocket::write(int fd, QByteArrayView data)
{
    QByteArray line;
    line.reserve(data.size() + 1);
    line.append(data);
    line.append('\n');
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        // MSG_NOSIGNAL: a vanished peer gives EPIPE, not a process-wide
        // SIGPIPE.
        const ssize_t n = ::send(fd, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

std::optional<QByteArray> AgentSocket::readLine(int fd, qsizetype limit,
                                                std::optional<std::chrono::milliseconds> deadline)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + deadline.value_or(std::chrono::milliseconds(0));
    QByteArray line;
    char buf[4096];
    for (;;) {
        if (line.size() > limit)
            return std::nullopt;
        if (deadline) {
            // Waits for bytes at most until the deadline; a poll of zero
            // still finds what has already arrived.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<qint64>(0, std::min<qint64>(left.count(), INT_MAX))));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                if (line.isEmpty())
                    return std::nullopt;
                return line;
            }
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (line.isEmpty())
                return std::nullopt;
            return line;
        }
        line.append(buf, qsizetype(n));
        if (buf[n - 1] == '\n')
            return line;
    }
}
