// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The local Unix-domain stream socket between the running application and
// the vault command. One connection carries one request line and one reply
// line (compact JSON plus a newline); the server closes it after the reply.
// No state is shared: every operation works on the descriptor it is given
// and its own buffers, so they may run on any thread.
namespace AgentSocket {

// Bytes the server reads for one request, and the client for one reply;
// checked before each read, so a line may reach limit + 4096 bytes.
inline constexpr qsizetype requestLimit = 64000;
inline constexpr qsizetype replyLimit = 2000000;
// Receive time-outs, per single read: the server's for the request, the
// client's for the reply (which waits for the user's approval).
inline constexpr int serverReceiveTimeout = 5;
inline constexpr int clientReceiveTimeout = 240;
// The server's bound of the whole request line, however its bytes trickle
// in: a client that sends a byte every few seconds would otherwise hold a
// reader thread for as long as it likes.
inline constexpr std::chrono::milliseconds serverRequestDeadline{5000};
inline constexpr int backlog = 4;
// Longest socket path in UTF-8 bytes, the same on both sides.
inline constexpr qsizetype maxPathBytes = 103;

// The support folder joined with "agentes.sock". Creates nothing.
QString path();

// Creates, binds (replacing any file at `path`), sets the file to mode 0600
// and listens with a backlog of 4. The descriptor is close-on-exec. Nothing
// for a path over 103 bytes (or empty, or holding a NUL) and on any failure.
std::optional<int> listen(const QString& path);

// The server side of one connection: waits for the next connection on the
// listening socket and gives it with the 5-second receive time-out set.
// Connections whose peer is not of our own user (or whose credentials cannot
// be read) are closed at once, without a reply, and the wait goes on.
// Nothing once accepting fails for good, as it does after the listening
// socket was shut down (shutdown wakes a waiting accept; a bare close would
// not). The descriptor is close-on-exec.
std::optional<int> accept(int listenFd);

// The client side: socket, connect, the peer checked to run under our own
// user id, receive time-out of `receiveTimeout` seconds. Nothing on any
// failure (the socket is closed then).
std::optional<int> connect(const QString& path, int receiveTimeout = clientReceiveTimeout);

// Whether the process at the other end of a connected socket runs under
// this process's effective user id (SO_PEERCRED). False when the
// credentials cannot be read.
bool peerIsSameUser(int fd);

// SO_RCVTIMEO of `seconds` seconds and 0 µs; false when it cannot be set.
bool setReceiveTimeout(int fd, int seconds);

// Sends `data` followed by one newline. A peer that has gone away ends the
// write with an error, never with SIGPIPE; any failed write ends it silently.
void write(int fd, QByteArrayView data);

// Reads one line in reads of up to 4096 bytes: the bytes up to and with the
// newline that ends a read, or, at end of input, an error or a receive
// time-out, what arrived so far (nothing when nothing did). Gives nothing
// once more than `limit` bytes are held before a read. With a `deadline`,
// counted from the call, the line also ends like a time-out once that time
// has passed; bytes already waiting in the socket are still taken.
std::optional<QByteArray> readLine(int fd, qsizetype limit,
                                   std::optional<std::chrono::milliseconds> deadline = std::nullopt);

} // namespace AgentSocket
