// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/VaultAgentServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include "agent/AgentRules.h"
#include "agent/AgentSocket.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "base/Pools.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "vault/VaultPlatform.h"

namespace {

// Connections open at once across the process (read, waiting or being
// answered), and of those the ones whose request line is still arriving;
// more are refused at once, so a flood of a local process can neither
// exhaust descriptors nor queue work without end.
constexpr int kMaxOpenConnections = 128;
constexpr int kMaxReading = 32;
constexpr double kRunTimeout = 90.0;

std::atomic<int> g_openConnections{0};

// Threads that read requests and write replies; a reader may wait up to the
// 5-second deadline of its request, so the application's shared pool is
// left alone.
QThreadPool* agentPool()
{
    return &Pools::sockets();
}

// One accepted connection; closed when the last holder lets it go (after
// its reply was written, or without a reply on any failure).
struct Connection
{
    int fd;
    explicit Connection(int fd) : fd(fd) { ++g_openConnections; }
    ~Connection()
    {
        ::close(fd);
        --g_openConnections;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// Runs `f` on the main thread (the application object's) later. False when
// there is no application object; `f` is then dropped.
template <typename F>
bool onMain(F f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    return QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

void sendReply(const ConnectionPtr& connection, const AgentReply& reply)
{
    agentPool()->start([connection, reply] {
        AgentSocket::write(connection->fd, AgentReplies::encode(reply));
        // The command sees the end at once, even while a hook still holds
        // the connection.
        ::shutdown(connection->fd, SHUT_RDWR);
    });
}

// The asking command still waits while its end is open and has sent
// nothing more: a peek finds no byte yet (would block) or one.
bool clientWaiting(int fd)
{
    char byte = 0;
    ssize_t n;
    do {
        n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0)
        return true;
    if (n == 0)
        return false;
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// The user's one answer to one question. Delivered on the main thread, at
// most once; an answer function dropped unanswered delivers a no.
class Answer
{
public:
    explicit Answer(std::function<void(bool)> deliver) : m_deliver(std::move(deliver)) {}
    ~Answer()
    {
        if (!m_done.exchange(true))
            onMain([deliver = std::move(m_deliver)] { deliver(false); });
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    void give(bool allowed)
    {
        if (m_done.exchange(true))
            return;
        // Moved out, so what the request holds (its connection) is let go
        // with the answer even while the asker keeps its function.
        onMain([deliver = std::move(m_deliver), allowed] { deliver(allowed); });
    }

private:
    std::function<void(bool)> m_deliver;
    std::atomic<bool> m_done{false};
};

QString cancelledText()
{
    return tr_("La petición se canceló.");
}

} // namespace

struct VaultAgentServer::Core : std::enable_shared_from_this<Core>
{
    QString path;
    AgentApprover approver;
    Unlock unlock;
    std::function<void()> writeShims;
    int fd = -1;
    bool busy = false;

    using Reply = std::function<void(const AgentReply&)>;

    void handle(const AgentRequest& request, const ConnectionPtr& connection, const Reply& reply);
    void approved(const AgentRequest& request, const std::optional<QString>& executable,
                  const ConnectionPtr& connection, const AgentApprover& asked, const Reply& reply);
    void unlocked(const AgentRequest& request, const std::optional<QString>& executable,
                  const ConnectionPtr& connection, const AgentApprover& asked, const Reply& reply,
                  const UnlockResult& result);
};

namespace {

void dispatch(const ConnectionPtr& connection, const std::weak_ptr<VaultAgentServer::Core>& weak,
              const QByteArray& line)
{
    const std::optional<AgentRequest> request = AgentRequests::decode(line);
    if (!request)
        return;
    // The reply is written whole, however long: the socket blocks again.
    ::fcntl(connection->fd, F_SETFL, ::fcntl(connection->fd, F_GETFL) & ~O_NONBLOCK);
    onMain([connection, weak, request = *request] {
        const std::shared_ptr<VaultAgentServer::Core> core = weak.lock();
        if (!core) {
            sendReply(connection, AgentReply::refusal(tr_("La app se está cerrando.")));
            return;
        }
        core->handle(request, connection, [connection](const AgentReply& reply) { sendReply(connection, reply); });
    });
}

QString tooManyText()
{
    return tr_("Hay demasiadas conexiones; vuelve a intentarlo");
}

// A connection whose request line is still arriving.
struct Reading
{
    ConnectionPtr connection;
    QByteArray line;
    std::chrono::steady_clock::time_point deadline;
};

// Refuses a connection with the reason, without waiting for its request.
void refuseCrowded(const ConnectionPtr& connection)
{
    AgentSocket::write(connection->fd, AgentReplies::encode(AgentReply::refusal(tooManyText())));
    ::shutdown(connection->fd, SHUT_RDWR);
}

enum class Step { waiting, done, dropped };

// Takes what has arrived on one reading connection (its socket does not
// block): a whole line is handed on, a line over the limit, or a peer gone
// without a line, drops the connection.
Step readSome(Reading& r, const std::weak_ptr<VaultAgentServer::Core>& weak)
{
    char buf[4096];
    for (;;) {
        if (r.line.size() > AgentSocket::requestLimit)
            return Step::dropped;
        const ssize_t n = ::recv(r.connection->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Step::waiting;
        if (n <= 0) {
            if (r.line.isEmpty())
                return Step::dropped;
            dispatch(r.connection, weak, r.line);
            return Step::done;
        }
        r.line.append(buf, qsizetype(n));
        if (buf[n - 1] == '\n') {
            dispatch(r.connection, weak, r.line);
            return Step::done;
        }
    }
}

// One thread accepts and reads every request line side by side, so a
// request that arrives whole is handed on at once, however many other
// connections are still trickling theirs in. Each line has its deadline
// from the moment of its connection; at most kMaxReading lines are read at
// once, and a connection beyond that (or beyond kMaxOpenConnections in
// all) is told why it is refused. When the readers are full, the one that
// has been reading longest gives its place to the newcomer.
void acceptLoop(int listenFd, std::weak_ptr<VaultAgentServer::Core> weak)
{
    using Clock = std::chrono::steady_clock;
    ::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    std::deque<Reading> reading; // oldest first
    std::vector<pollfd> polled;
    bool listening = true;
    while (listening) {
        polled.clear();
        polled.push_back({listenFd, POLLIN, 0});
        for (const Reading& r : reading)
            polled.push_back({r.connection->fd, POLLIN, 0});
        int waitMs = -1;
        if (!reading.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(reading.front().deadline - Clock::now()).count();
            waitMs = int(std::clamp<qint64>(left, 0, 60000));
            for (const Reading& r : reading) {
                const auto l = std::chrono::ceil<std::chrono::milliseconds>(r.deadline - Clock::now()).count();
                waitMs = std::min(waitMs, int(std::clamp<qint64>(l, 0, 60000)));
            }
        }
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), waitMs);
        if (ready < 0 && errno != EINTR)
            break;

        // Lines first: what has arrived whole is served before newcomers.
        std::vector<bool> finished(reading.size(), false);
        for (size_t i = 0; i < reading.size(); ++i) {
            if (ready > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                finished[i] = readSome(reading[i], weak) != Step::waiting;
        }
        // Lines whose time is up: what arrived so far is the line.
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < reading.size(); ++i) {
            if (finished[i] || reading[i].deadline > now)
                continue;
            if (readSome(reading[i], weak) == Step::waiting && !reading[i].line.isEmpty())
                dispatch(reading[i].connection, weak, reading[i].line);
            finished[i] = true;
        }
        std::deque<Reading> still;
        for (size_t i = 0; i < reading.size(); ++i)
            if (!finished[i])
                still.push_back(std::move(reading[i]));
        reading = std::move(still);

        if ((polled[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // A listening socket hangs up only when stop() shut it down; accept
        // would keep answering "try again" and the loop would spin.
        if ((polled[0].revents & (POLLHUP | POLLERR)) != 0)
            break;
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Nothing more queued; anything else means the socket was
                // shut down and the loop ends.
                listening = errno == EAGAIN || errno == EWOULDBLOCK;
                break;
            }
            if (!AgentSocket::peerIsSameUser(fd)) {
                ::close(fd);
                continue;
            }
            auto connection = std::make_shared<Connection>(fd);
            Reading r{connection, {}, Clock::now() + AgentSocket::serverRequestDeadline};
            // A client that sent its line with its connect is served now.
            const Step step = readSome(r, weak);
            if (step != Step::waiting)
                continue;
            if (g_openConnections.load() > kMaxOpenConnections) {
                refuseCrowded(connection);
                continue;
            }
            if (int(reading.size()) >= kMaxReading) {
                refuseCrowded(reading.front().connection);
                reading.pop_front();
            }
            reading.push_back(std::move(r));
        }
    }
    reading.clear();
    ::close(listenFd);
}

} // namespace

void VaultAgentServer::Core::handle(const AgentRequest& request, const ConnectionPtr& connection, const Reply& reply)
{
    if (const std::optional<QString> problem = AgentRules::problem(request)) {
        reply(AgentReply::refusal(*problem));
        return;
    }
    std::optional<QString> executable;
    if (request.command == QLatin1String("run")) {
        executable = AgentRules::executable(request.argv.constFirst(), request.cwd, AgentRules::defaultSearchPath());
        if (!executable) {
            reply(AgentReply::refusal(tr_("No se encontró el programa.")));
            return;
        }
    }
    if (busy) {
        reply(AgentReply::refusal(tr_("Hay otra petición esperando respuesta. Inténtalo después.")));
        return;
    }
    busy = true;
    // The hooks of this request stay the same to its end.
    const AgentApprover asked = approver;
    const std::shared_ptr<Core> self = shared_from_this();
    auto answer = std::make_shared<Answer>([self, request, executable, connection, asked, reply](bool allowed) {
        if (!allowed) {
            self->busy = false;
            reply(AgentReply::refusal(tr_("El usuario rechazó la petición. No la repitas sin que te lo pida.")));
            return;
        }
        self->approved(request, executable, connection, asked, reply);
    });
    if (!asked.ask) {
        answer->give(false);
        return;
    }
    asked.ask(request, executable, [answer](bool allowed) { answer->give(allowed); });
}

void VaultAgentServer::Core::approved(const AgentRequest& request, const std::optional<QString>& executable,
                                      const ConnectionPtr& connection, const AgentApprover& asked, const Reply& reply)
{
    const std::shared_ptr<Core> self = shared_from_this();
    if (!clientWaiting(connection->fd)) {
        busy = false;
        if (asked.end)
            asked.end();
        reply(AgentReply::refusal(cancelledText()));
        return;
    }
    const QString reason = executable ? tr_("usar «%1» con %2").arg(request.item, QFileInfo(*executable).fileName())
                                      : tr_("ver los nombres disponibles para agentes");
    const Unlock open = unlock;
    Pools::start(Pools::waits(), [self, request, executable, connection, asked, reply, open, reason] {
        UnlockResult result = VaultFailure::platform(QStringLiteral("no unlock"));
        try {
            if (open)
                result = open(reason);
        } catch (...) {
            qCWarning(lcAgent) << "the vault's unlock failed unexpectedly; the request is refused";
            result = VaultFailure::platform(QStringLiteral("unlock failed"));
        }
        const bool posted = onMain([self, request, executable, connection, asked, reply, result] {
            self->unlocked(request, executable, connection, asked, reply, result);
        });
        Q_UNUSED(posted);
    });
}

void VaultAgentServer::Core::unlocked(const AgentRequest& request, const std::optional<QString>& executable,
                                      const ConnectionPtr& connection, const AgentApprover& asked, const Reply& reply,
                                      const UnlockResult& result)
{
    const std::shared_ptr<Core> self = shared_from_this();
    const auto finish = [self, asked, reply](const AgentReply& answer) {
        self->busy = false;
        if (asked.end)
            asked.end();
        reply(answer);
    };
    if (asked.withdrawn && asked.withdrawn()) {
        finish(AgentReply::refusal(cancelledText()));
        return;
    }
    if (const auto* problem = std::get_if<AgentProblem>(&result)) {
        finish(AgentReply::refusal(problem->message));
        return;
    }
    if (std::holds_alternative<VaultFailure>(result)) {
        finish(AgentReply::refusal(tr_("No se confirmó con la huella.")));
        return;
    }
    const QList<VaultItem>& items = std::get<QList<VaultItem>>(result);
    if (!executable) {
        QStringList titles;
        for (const VaultItem& item : items) {
            if (item.availableToAgents())
                titles.append(item.title);
        }
        AgentReply list;
        list.items = VaultAgentServer::sortedTitles(titles);
        finish(list);
        return;
    }
    if (!clientWaiting(connection->fd)) {
        finish(AgentReply::refusal(cancelledText()));
        return;
    }
    const std::variant<QString, AgentProblem> secret = AgentRules::secret(request, items);
    if (const auto* problem = std::get_if<AgentProblem>(&secret)) {
        finish(AgentReply::refusal(problem->message));
        return;
    }
    Pools::start(Pools::children(), [finish, request, program = *executable, value = std::get<QString>(secret)] {
        const AgentReply answer = AgentRules::run(request, program, value, kRunTimeout);
        const bool posted = onMain([finish, answer] { finish(answer); });
        Q_UNUSED(posted);
    });
}

AgentApprover AgentApprover::refusing()
{
    AgentApprover a;
    a.ask = [](const AgentRequest&, const std::optional<QString>&, std::function<void(bool)> answer) { answer(false); };
    a.withdrawn = [] { return false; };
    a.end = [] {};
    return a;
}

VaultAgentServer::VaultAgentServer(QString path, std::optional<AgentApprover> approver, Unlock unlock)
    : m_core(std::make_shared<Core>())
{
    m_core->path = std::move(path);
    m_core->approver = approver ? std::move(*approver) : AgentApprover::refusing();
    m_core->unlock = unlock ? std::move(unlock)
                            : vaultUnlock(VaultStorage(Paths::support() + QLatin1String("/vault"), 2000000, 600000),
                                          VaultPlatform::withDefaults().unlockWithBiometrics);
}

VaultAgentServer::~VaultAgentServer()
{
    stop();
}

VaultAgentServer& VaultAgentServer::shared()
{
    // Kept for the life of the process.
    static VaultAgentServer* server = new VaultAgentServer(AgentSocket::path());
    return *server;
}

VaultAgentServer::Unlock VaultAgentServer::vaultUnlock(VaultStorage storage, QuickUnlock quick)
{
    return [storage = std::move(storage), quick = std::move(quick)](const QString& reason) -> UnlockResult {
        if (!storage.biometricsEnabled())
            return AgentProblem{tr_("Activa la huella en la bóveda para usar esta función.")};
        if (!quick)
            return VaultFailure::platform(QStringLiteral("quick unlock is not available"));
        Result<OpenedVault, VaultFailure> opened = quick(storage, reason);
        if (!opened)
            return opened.failure();
        // The session (the vault key) is dropped here; only the elements go on.
        return std::move(opened).value().items;
    };
}

void VaultAgentServer::setApprover(AgentApprover approver)
{
    m_core->approver = std::move(approver);
}

void VaultAgentServer::setUnlock(Unlock unlock)
{
    if (unlock)
        m_core->unlock = std::move(unlock);
}

void VaultAgentServer::setShimWriter(std::function<void()> writeShims)
{
    m_core->writeShims = std::move(writeShims);
}

void VaultAgentServer::sync(const Settings& settings)
{
    if (settings.vaultAgentAccess()) {
        if (m_core->fd < 0)
            start();
        if (m_core->writeShims)
            m_core->writeShims();
    } else if (m_core->fd >= 0) {
        stop();
    }
}

void VaultAgentServer::start()
{
    if (m_core->fd >= 0)
        return;
    // The socket file lives in the private (0700) support folder.
    Paths::ensure();
    const std::optional<int> fd = AgentSocket::listen(m_core->path);
    if (!fd)
        return;
    // The accept loop gets a descriptor of its own for the same socket: it
    // closes it when the loop ends, so its number is never reused under it
    // while stop() closes the server's.
    const int loopFd = ::fcntl(*fd, F_DUPFD_CLOEXEC, 0);
    if (loopFd < 0) {
        ::close(*fd);
        ::unlink(QFile::encodeName(m_core->path).constData());
        return;
    }
    m_core->fd = *fd;
    Pools::start(Pools::sockets(), [loopFd, weak = std::weak_ptr<Core>(m_core)] { acceptLoop(loopFd, weak); });
}

void VaultAgentServer::stop()
{
    if (m_core->fd < 0)
        return;
    // Shutting down wakes the accept loop, which then ends.
    ::shutdown(m_core->fd, SHUT_RDWR);
    ::close(m_core->fd);
    m_core->fd = -1;
    ::unlink(QFile::encodeName(m_core->path).constData());
}

QString VaultAgentServer::path() const
{
    return m_core->path;
}

bool VaultAgentServer::listening() const
{
    return m_core->fd >= 0;
}

bool VaultAgentServer::busy() const
{
    return m_core->busy;
}

QStringList VaultAgentServer::sortedTitles(QStringList titles)
{
    QList<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(titles.size());
    for (QString& title : titles)
        keyed.append({title.normalized(QString::NormalizationForm_C).toUcs4(), std::move(title)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}
