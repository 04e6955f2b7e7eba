// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"
#include "agent/AgentSocket.h"
#include "catalogue/Paths.h"
#include "Sandbox.h"

namespace {

struct Pair
{
    int a = -1;
    int b = -1;
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, &a), 0); }
    ~Pair()
    {
        closeA();
        closeB();
    }
    void closeA()
    {
        if (a >= 0)
            ::close(a);
        a = -1;
    }
    void closeB()
    {
        if (b >= 0)
            ::close(b);
        b = -1;
    }
};

// Stops quietly when the reader has gone (no SIGPIPE).
void writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

// A path of exactly `bytes` UTF-8 bytes inside `dir`.
QString pathOfLength(const QString& dir, qsizetype bytes)
{
    const QString prefix = dir + QLatin1String("/");
    const qsizetype left = bytes - prefix.toUtf8().size();
    EXPECT_GT(left, 0);
    return prefix + QString(left, u's');
}

// A short folder of its own: the sandbox's path may already be long.
struct ShortDir
{
    QString path;
    ShortDir()
    {
        char tmpl[] = "/tmp/qvsockXXXXXX";
        path = QString::fromLocal8Bit(::mkdtemp(tmpl));
    }
    ~ShortDir() { QDir(path).removeRecursively(); }
};

} // namespace

TEST(AgentSocket, PathIsInTheSupportFolder)
{
    Paths::resetForTesting();
    EXPECT_EQ(AgentSocket::path(), Sandbox::current().support() + QLatin1String("/agentes.sock"));
    EXPECT_FALSE(QFileInfo::exists(AgentSocket::path()));
}

TEST(AgentSocket, PathOf103BytesWorksAnd104GivesNoAddress)
{
    ShortDir dir;
    const QString ok = pathOfLength(dir.path, 103);
    ASSERT_EQ(ok.toUtf8().size(), 103);
    const std::optional<int> server = AgentSocket::listen(ok);
    ASSERT_TRUE(server);
    const std::optional<int> client = AgentSocket::connect(ok);
    ASSERT_TRUE(client);
    ::close(*client);
    ::close(*server);

    const QString tooLong = pathOfLength(dir.path, 104);
    EXPECT_FALSE(AgentSocket::listen(tooLong));
    EXPECT_FALSE(QFileInfo::exists(tooLong));
    EXPECT_FALSE(AgentSocket::connect(tooLong));
    // An empty path would name an abstract socket instead of a file.
    EXPECT_FALSE(AgentSocket::listen(QString()));
    EXPECT_FALSE(AgentSocket::connect(QString()));
}

TEST(AgentSocket, ListenMakesAPrivateSocketAndASecondListenReplacesIt)
{
    ShortDir dir;
    const QString path = dir.path + QLatin1String("/agentes.sock");
    // A stale file from an earlier run is replaced.
    ASSERT_TRUE(writeFile(path, "viejo"));
    const std::optional<int> first = AgentSocket::listen(path);
    ASSERT_TRUE(first);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::optional<int> second = AgentSocket::listen(path);
    ASSERT_TRUE(second);
    const std::optional<int> client = AgentSocket::connect(path);
    ASSERT_TRUE(client);
    // The connection reached the second socket; the first has none waiting.
    const int accepted = ::accept4(*second, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(accepted, 0);
    ::fcntl(*first, F_SETFL, O_NONBLOCK);
    EXPECT_LT(::accept(*first, nullptr, nullptr), 0);
    ::close(accepted);
    ::close(*client);
    ::close(*first);
    ::close(*second);

    EXPECT_FALSE(AgentSocket::listen(dir.path + QLatin1String("/no-existe/agentes.sock")));
}

TEST(AgentSocket, AcceptSetsTheReceiveTimeOutAndEndsAfterShutdown)
{
    ShortDir dir;
    const QString path = dir.path + QLatin1String("/agentes.sock");
    const std::optional<int> server = AgentSocket::listen(path);
    ASSERT_TRUE(server);
    const std::optional<int> client = AgentSocket::connect(path);
    ASSERT_TRUE(client);
    const std::optional<int> conn = AgentSocket::accept(*server);
    ASSERT_TRUE(conn);
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(::getsockopt(*conn, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, AgentSocket::serverReceiveTimeout);
    EXPECT_EQ(tv.tv_usec, 0);
    EXPECT_GT(::fcntl(*conn, F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(::getsockopt(*client, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, AgentSocket::clientReceiveTimeout);
    ::close(*conn);
    ::close(*client);

    std::optional<int> late = 0;
    std::thread waiting([&] { late = AgentSocket::accept(*server); });
    ::usleep(50000);
    ::shutdown(*server, SHUT_RDWR);
    waiting.join();
    EXPECT_FALSE(late.has_value());
    ::close(*server);
}

TEST(AgentSocket, ConnectFailsWithoutAServer)
{
    ShortDir dir;
    EXPECT_FALSE(AgentSocket::connect(dir.path + QLatin1String("/agentes.sock")));
    ASSERT_TRUE(writeFile(dir.path + QLatin1String("/file"), "x"));
    EXPECT_FALSE(AgentSocket::connect(dir.path + QLatin1String("/file")));
}

TEST(AgentSocket, PeerCredentialsAreChecked)
{
    Pair p;
    EXPECT_TRUE(AgentSocket::peerIsSameUser(p.a));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // No peer credentials to read: never taken as our own user.
    EXPECT_FALSE(AgentSocket::peerIsSameUser(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(AgentSocket, ReadLineAssemblesChunksAndKeepsPartialLines)
{
    {
        Pair p;
        std::thread writer([&] {
            for (const char* part : {"{\"a\":", "1,\"b\"", ":2}\n"}) {
                writeAll(p.b, QByteArray(part));
                ::usleep(20000);
            }
        });
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), QByteArray("{\"a\":1,\"b\":2}\n"));
        writer.join();
    }
    {
        // A newline inside a chunk does not end the line.
        Pair p;
        writeAll(p.b, "A\nB");
        p.closeB();
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), QByteArray("A\nB"));
    }
    {
        Pair p;
        p.closeB();
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), std::nullopt);
    }
    {
        Pair p;
        writeAll(p.b, "sin fin");
        p.closeB();
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), QByteArray("sin fin"));
    }
}

TEST(AgentSocket, ReadLineLimitIsCheckedBeforeEachRead)
{
    {
        // 16 reads of 4096 bytes; before the last one 61,440 bytes are held.
        Pair p;
        const QByteArray line = QByteArray(65535, 'x') + '\n';
        writeAll(p.b, line);
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), line);
    }
    {
        // Before the seventeenth read 65,536 bytes are held: dropped whole.
        Pair p;
        std::thread writer([&] { writeAll(p.b, QByteArray(65536, 'x') + "y\n"); });
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000), std::nullopt);
        p.closeA();
        writer.join();
    }
}

TEST(AgentSocket, ReceiveTimeOutEndsTheReadLikeEndOfInput)
{
    Pair p;
    ASSERT_TRUE(AgentSocket::setReceiveTimeout(p.a, 1));
    EXPECT_EQ(AgentSocket::readLine(p.a, 64000), std::nullopt);
    writeAll(p.b, "medio");
    EXPECT_EQ(AgentSocket::readLine(p.a, 64000), QByteArray("medio"));
}

TEST(AgentSocket, DeadlineEndsATricklingLineAndStillTakesWaitingBytes)
{
    {
        // A byte every 20 ms keeps every single read short of any receive
        // time-out; the newline would come only after two seconds.
        Pair p;
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int i = 0; i < 100 && !stop; ++i) {
                writeAll(p.b, "x");
                ::usleep(20000);
            }
            writeAll(p.b, "\n");
        });
        const std::optional<QByteArray> line = AgentSocket::readLine(p.a, 64000, std::chrono::milliseconds(200));
        stop = true;
        writer.join();
        ASSERT_TRUE(line);
        EXPECT_FALSE(line->isEmpty());
        EXPECT_FALSE(line->endsWith('\n')) << "the line was read past its deadline";
    }
    {
        // Bytes already in the socket are read even with no time left.
        Pair p;
        writeAll(p.b, "listo\n");
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000, std::chrono::milliseconds(0)), QByteArray("listo\n"));
    }
    {
        Pair p;
        EXPECT_EQ(AgentSocket::readLine(p.a, 64000, std::chrono::milliseconds(50)), std::nullopt);
    }
}

TEST(AgentSocket, WriteToAGonePeerRaisesNoSignal)
{
    Pair p;
    p.closeB();
    // SIGPIPE's default would end this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    AgentSocket::write(p.a, QByteArray(200000, 'z'));
    std::signal(SIGPIPE, previous);
    SUCCEED();
}

TEST(AgentSocket, OneRequestAndOneReplyOverTheSocketFile)
{
    ShortDir dir;
    const QString path = dir.path + QLatin1String("/agentes.sock");
    const std::optional<int> server = AgentSocket::listen(path);
    ASSERT_TRUE(server);

    std::optional<AgentRequest> received;
    std::thread serving([&] {
        const int conn = ::accept4(*server, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(conn, 0);
        ASSERT_TRUE(AgentSocket::peerIsSameUser(conn));
        ASSERT_TRUE(AgentSocket::setReceiveTimeout(conn, AgentSocket::serverReceiveTimeout));
        const std::optional<QByteArray> line = AgentSocket::readLine(conn, AgentSocket::requestLimit);
        if (line)
            received = AgentRequests::decode(*line);
        AgentReply reply;
        reply.items = QStringList{QStringLiteral("GitHub"), QStringLiteral("Stripe prueba")};
        AgentSocket::write(conn, AgentReplies::encode(reply));
        ::close(conn);
    });

    AgentRequest request;
    request.command = QStringLiteral("list");
    request.cwd = QStringLiteral("/tmp");
    const std::optional<int> client = AgentSocket::connect(path);
    ASSERT_TRUE(client);
    AgentSocket::write(*client, AgentRequests::encode(request));
    const std::optional<QByteArray> line = AgentSocket::readLine(*client, AgentSocket::replyLimit);
    ::close(*client);
    serving.join();
    ::close(*server);

    ASSERT_TRUE(line);
    EXPECT_TRUE(line->endsWith('\n'));
    EXPECT_EQ(line->count('\n'), 1);
    EXPECT_EQ(received, request);
    const std::optional<AgentReply> reply = AgentReplies::decode(*line);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->items, (QStringList{QStringLiteral("GitHub"), QStringLiteral("Stripe prueba")}));
}

namespace {

constexpr uid_t kOtherUser = 65534;

sockaddr_un rawAddress(const QByteArray& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return addr;
}

} // namespace

// Needs the right to change user: run as root, a child process takes another
// user id and talks to a socket of ours, or offers one to us.
TEST(AgentSocket, ConnectionsOfAnotherUserAreRefusedOnBothSides)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    ShortDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path).constData(), 0777), 0);

    // Server side: a process of another user connects to our socket.
    const QString path = dir.path + QLatin1String("/agentes.sock");
    const std::optional<int> server = AgentSocket::listen(path);
    ASSERT_TRUE(server);
    // Opened up on purpose, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const sockaddr_un addr = rawAddress(QFile::encodeName(path));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(11);
        char c;
        // The server closes at once: end of input.
        ::_exit(::read(fd, &c, 1) == 0 ? 0 : 12);
    }
    int status = 0;
    std::optional<int> accepted;
    std::thread serving([&] { accepted = AgentSocket::accept(*server); });
    // The other user's connection is closed unanswered; the wait goes on.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::optional<int> own = AgentSocket::connect(path);
    ASSERT_TRUE(own);
    serving.join();
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(AgentSocket::peerIsSameUser(*accepted));
    ::close(*accepted);
    ::close(*own);
    ::close(*server);

    // Client side: a socket offered by another user is not talked to.
    const QString foreign = dir.path + QLatin1String("/ajeno.sock");
    const sockaddr_un foreignAddr = rawAddress(QFile::encodeName(foreign));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::close(ready[0]);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&foreignAddr), sizeof foreignAddr) != 0
            || ::listen(fd, 4) != 0)
            ::_exit(11);
        (void)!::write(ready[1], "r", 1);
        const int c = ::accept(fd, nullptr, nullptr);
        char b;
        // Waits until the client has gone.
        ::_exit(c >= 0 && ::read(c, &b, 1) == 0 ? 0 : 12);
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    EXPECT_FALSE(AgentSocket::connect(foreign));
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

namespace {

// A client in another process (node is one of the project's test tools): it
// connects to the socket, sends `line` as it is, optionally keeps its side
// open, and prints whatever comes back until the server closes.
const char* const kNodeClient = R"JS(
const net = require('net');
const [path, line, keepOpen] = process.argv.slice(1);
const c = net.createConnection(path, () => {
  c.write(Buffer.from(line, 'base64'));
  if (keepOpen !== '1') c.end();
});
const got = [];
c.on('data', d => got.push(d));
c.on('close', () => { process.stdout.write(Buffer.concat(got)); process.exit(0); });
// A server that closes with request bytes unread resets the connection:
// for the client that is the same as an end without a reply.
c.on('error', e => { if (e.code !== 'ECONNRESET') { process.stderr.write(String(e)); process.exit(3); } });
)JS";

} // namespace

TEST(AgentSocket, ServesOneRequestFromAnotherProcess)
{
    ShortDir dir;
    const QString path = dir.path + QLatin1String("/agentes.sock");
    const std::optional<int> server = AgentSocket::listen(path);
    ASSERT_TRUE(server);

    AgentRequest request;
    request.command = QStringLiteral("run");
    request.item = QStringLiteral("GitHub");
    request.envName = QStringLiteral("GH_TOKEN");
    request.argv = {QStringLiteral("gh"), QStringLiteral("línea\nuno")};
    request.cwd = dir.path;

    const struct
    {
        QByteArray sent;
        bool keepOpen;
        bool answered;
    } cases[] = {
        {AgentRequests::encode(request) + '\n', true, true},
        // Truncated, then the client's side ends: no reply.
        {AgentRequests::encode(request).chopped(5), false, false},
        // Over the limit: dropped whole, no reply, even with the client
        // still waiting.
        {QByteArray(70000, ' ') + AgentRequests::encode(request) + '\n', true, false},
        // Not a request.
        {QByteArray("{\"command\":\"list\"}\n"), true, false},
    };
    for (const auto& c : cases) {
        std::optional<AgentRequest> received;
        std::thread serving([&] {
            const std::optional<int> conn = AgentSocket::accept(*server);
            if (!conn)
                return;
            const std::optional<QByteArray> line = AgentSocket::readLine(*conn, AgentSocket::requestLimit);
            if (line)
                received = AgentRequests::decode(*line);
            if (received) {
                AgentReply reply;
                reply.status = 7;
                reply.out = received->argv.value(1);
                AgentSocket::write(*conn, AgentReplies::encode(reply));
            }
            ::close(*conn);
        });
        const ProcessRun client =
            runProcess(QStringLiteral("node"),
                       {QStringLiteral("-e"), QString::fromLatin1(kNodeClient), path,
                        QString::fromLatin1(c.sent.toBase64()), c.keepOpen ? QStringLiteral("1") : QStringLiteral("0")},
                       {}, 30000);
        serving.join();
        EXPECT_EQ(client.exitCode, 0) << client.err.toStdString();
        if (c.answered) {
            EXPECT_EQ(received, request);
            ASSERT_TRUE(client.out.endsWith('\n'));
            const std::optional<AgentReply> reply = AgentReplies::decode(client.out);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 7);
            EXPECT_EQ(reply->out, QStringLiteral("línea\nuno"));
        } else {
            EXPECT_FALSE(received.has_value());
            EXPECT_TRUE(client.out.isEmpty()) << client.out.toStdString();
        }
    }
    ::close(*server);
}
