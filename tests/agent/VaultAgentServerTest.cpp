// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

#include "AgentServerSupport.h"
#include "agent/AgentSocket.h"
#include "agent/VaultAgentServer.h"
#include "agent/VaultCLI.h"
#include "base/Pools.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "Sandbox.h"

using namespace AgentServerSupport;

namespace {

const QString kMask = QString(6, QChar(0x2022));
const QString kSecret = QStringLiteral("s3cr3t-de-prueba");

QString socketPath()
{
    return Sandbox::current().support() + QLatin1String("/agentes.sock");
}

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// A server on the sandbox's socket with a fake user and a fake vault.
struct Fixture
{
    FakeUser user;
    FakeVault vault;
    VaultAgentServer server;

    Fixture() : server(socketPath(), user.approver(), vault.unlock())
    {
        server.start();
        EXPECT_TRUE(server.listening());
    }
    std::optional<AgentReply> ask(const AgentRequest& request) { return exchange(server.path(), request); }
};

AgentReply refused(const char* message)
{
    return AgentReply::refusal(QString::fromUtf8(message));
}

} // namespace

TEST(VaultAgentServer, SyncFollowsTheSettingAndRewritesTheShims)
{
    Paths::resetForTesting();
    Settings settings(Sandbox::current().config() + QLatin1String("/prueba.json"));
    FakeUser user;
    VaultAgentServer server(socketPath(), user.approver());
    int shims = 0;
    server.setShimWriter([&] { ++shims; });

    server.sync(settings);
    EXPECT_FALSE(server.listening());
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
    EXPECT_FALSE(exchange(socketPath(), listRequest()));
    EXPECT_EQ(shims, 0);

    ASSERT_TRUE(settings.setBool(SettingKey::vaultAgentAccess, true));
    server.sync(settings);
    ASSERT_TRUE(server.listening());
    EXPECT_TRUE(S_ISSOCK(modeOf(socketPath())));
    EXPECT_EQ(modeOf(socketPath()) & 07777, 0600u);
    // The folder around it is the private support folder.
    EXPECT_EQ(modeOf(Sandbox::current().support()) & 07777, 0700u);
    EXPECT_EQ(shims, 1);

    // Already listening: the same socket keeps serving, the shims are
    // written again.
    const ino_t before = [] {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(socketPath()).constData(), &st);
        return st.st_ino;
    }();
    server.sync(settings);
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(shims, 2);
    // Served: the default vault has no quick unlock set up, so it refuses.
    EXPECT_TRUE(exchange(socketPath(), listRequest()));

    ASSERT_TRUE(settings.setBool(SettingKey::vaultAgentAccess, false));
    server.sync(settings);
    EXPECT_FALSE(server.listening());
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
    EXPECT_FALSE(AgentSocket::connect(socketPath()));
    EXPECT_EQ(shims, 2);

    // On again: a fresh socket.
    ASSERT_TRUE(settings.setBool(SettingKey::vaultAgentAccess, true));
    server.sync(settings);
    EXPECT_TRUE(server.listening());
    EXPECT_TRUE(exchange(socketPath(), listRequest()));
    server.stop();
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST(VaultAgentServer, ListenFailureLeavesTheServerOff)
{
    VaultAgentServer server(Sandbox::current().root() + u'/' + QString(120, u'x'));
    server.start();
    EXPECT_FALSE(server.listening());
    server.stop();
    EXPECT_FALSE(server.listening());
}

TEST(VaultAgentServer, RefusalsBeforeTheUserIsAsked)
{
    Fixture f;
    AgentRequest unknown = listRequest();
    unknown.command = QStringLiteral("borrar");
    AgentRequest noDelivery = runRequest(QStringLiteral("demo"), {QStringLiteral("true")});
    noDelivery.envName.reset();
    const struct
    {
        AgentRequest request;
        AgentReply reply;
    } cases[] = {
        {unknown, refused("Orden desconocida.")},
        {noDelivery, refused("Indica --env VARIABLE o --stdin (solo una de las dos).")},
        {runRequest(QStringLiteral("demo"), {QStringLiteral("no-existe-este-programa")}),
         refused("No se encontró el programa.")},
        {runRequest(QStringLiteral("demo"), {QStringLiteral("./falta.sh")}), refused("No se encontró el programa.")},
    };
    for (const auto& c : cases) {
        const std::optional<AgentReply> reply = f.ask(c.request);
        ASSERT_TRUE(reply) << c.request.command.toStdString();
        EXPECT_EQ(*reply, c.reply);
    }
    EXPECT_EQ(f.user.asked, 0);
    EXPECT_EQ(f.vault.unlocks, 0);
    EXPECT_FALSE(f.server.busy());
}

TEST(VaultAgentServer, ListGivesTheSortedNamesOfTheElementsForAgents)
{
    Fixture f;
    f.vault.items = {
        element(VaultItem::Kind::login, QStringLiteral("b"), true),
        element(VaultItem::Kind::login, QStringLiteral("A"), true),
        element(VaultItem::Kind::credential, QStringLiteral("C"), true),
        element(VaultItem::Kind::card, QStringLiteral("Tarjeta"), true),
        element(VaultItem::Kind::login, QStringLiteral("Oculto"), false),
        element(VaultItem::Kind::login, QStringLiteral("Sin elegir"), false),
    };
    f.vault.items.last().agentAccess.reset();
    std::optional<AgentReply> reply = f.ask(listRequest());
    ASSERT_TRUE(reply);
    AgentReply expected;
    expected.items = QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("b")};
    EXPECT_EQ(*reply, expected);
    EXPECT_EQ(f.user.asked, 1);
    EXPECT_FALSE(f.user.lastExecutable);
    EXPECT_EQ(f.user.ended, 1);
    EXPECT_EQ(f.vault.lastReason, QStringLiteral("ver los nombres disponibles para agentes"));
    EXPECT_FALSE(f.server.busy());

    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("Oculto"), false)};
    reply = f.ask(listRequest());
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->items);
    EXPECT_TRUE(reply->items->isEmpty());
    EXPECT_EQ(reply->status, 0);
}

TEST(VaultAgentServer, TitlesSortByCodePointsWithEquivalentFormsEqual)
{
    const QString composed = QStringLiteral("\u00e9a");
    const QString decomposed = QStringLiteral("e\u0301b");
    // U+FF21 sorts before an astral character although its UTF-16 unit is
    // larger than the high surrogate.
    const QStringList sorted = VaultAgentServer::sortedTitles(
        {QStringLiteral("b"), QStringLiteral("\U0001F600"), decomposed, QStringLiteral("\uFF21"), composed,
         QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("a")});
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"),
                                   composed, decomposed, QStringLiteral("\uFF21"), QStringLiteral("\U0001F600")}));
}

TEST(VaultAgentServer, ApprovedRunGivesTheMaskedOutputAndStatus)
{
    Fixture f;
    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, kSecret)};
    const AgentRequest request =
        runRequest(QStringLiteral("demo-db"),
                   {QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("printf 'tok=%s\\n' \"$DEMO_TOKEN\"; printf '%s\\n' \"$DEMO_TOKEN\" >&2; exit 7")});
    const std::optional<AgentReply> reply = f.ask(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 7);
    EXPECT_FALSE(reply->error);
    EXPECT_EQ(reply->out, QStringLiteral("tok=") + kMask + u'\n');
    EXPECT_EQ(reply->err, kMask + u'\n');
    EXPECT_FALSE(reply->items);
    ASSERT_TRUE(f.user.lastExecutable);
    EXPECT_TRUE(f.user.lastExecutable->endsWith(QLatin1String("/sh")));
    EXPECT_EQ(f.vault.lastReason, QStringLiteral("usar «demo-db» con sh"));
    EXPECT_EQ(f.user.ended, 1);
    EXPECT_FALSE(f.server.busy());

    // The secret's own refusals come after the unlock.
    const std::optional<AgentReply> missing = f.ask(runRequest(QStringLiteral("otro"), {QStringLiteral("true")}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, refused("No hay ningún elemento con ese nombre disponible para agentes. El usuario puede "
                                "marcarlo en la bóveda."));
    EXPECT_EQ(f.user.ended, 2);
}

TEST(VaultAgentServer, RefusedApprovalNeverOpensTheVault)
{
    Fixture f;
    f.user.mode = FakeUser::Mode::refuse;
    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, kSecret)};
    const QString marker = Sandbox::current().root() + QLatin1String("/corrio");
    const std::optional<AgentReply> reply =
        f.ask(runRequest(QStringLiteral("demo-db"), {QStringLiteral("touch"), marker}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, refused("El usuario rechazó la petición. No la repitas sin que te lo pida."));
    EXPECT_EQ(f.vault.unlocks, 0);
    EXPECT_EQ(f.user.ended, 0);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(f.server.busy());
}

TEST(VaultAgentServer, WithoutAnApproverEveryRequestIsRefused)
{
    FakeVault vault;
    VaultAgentServer server(socketPath(), std::nullopt, vault.unlock());
    server.start();
    ASSERT_TRUE(server.listening());
    const std::optional<AgentReply> reply = exchange(server.path(), listRequest());
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, refused("El usuario rechazó la petición. No la repitas sin que te lo pida."));
    EXPECT_EQ(vault.unlocks, 0);
}

TEST(VaultAgentServer, OneRequestAtATime)
{
    Fixture f;
    f.user.mode = FakeUser::Mode::hold;
    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, kSecret)};
    std::future<std::optional<AgentReply>> first =
        std::async(std::launch::async, [path = f.server.path()] { return VaultCLI::send(listRequest(), path); });
    ASSERT_TRUE(waitFor([&] { return bool(f.user.held); }));
    EXPECT_TRUE(f.server.busy());

    std::optional<AgentReply> second = f.ask(runRequest(QStringLiteral("demo-db"), {QStringLiteral("true")}));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, refused("Hay otra petición esperando respuesta. Inténtalo después."));
    AgentRequest invalid = listRequest();
    invalid.command = QStringLiteral("x");
    second = f.ask(invalid);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, refused("Orden desconocida."));
    EXPECT_EQ(f.user.asked, 1);

    f.user.held(true);
    ASSERT_TRUE(waitFor([&] { return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<AgentReply> reply = first.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->items, QStringList{QStringLiteral("demo-db")});
    EXPECT_FALSE(f.server.busy());
}

TEST(VaultAgentServer, AQuestionDroppedUnansweredIsANo)
{
    Fixture f;
    f.user.mode = FakeUser::Mode::hold;
    std::future<std::optional<AgentReply>> reply =
        std::async(std::launch::async, [path = f.server.path()] { return VaultCLI::send(listRequest(), path); });
    ASSERT_TRUE(waitFor([&] { return bool(f.user.held); }));
    f.user.held = nullptr;
    ASSERT_TRUE(waitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(reply.get(), refused("El usuario rechazó la petición. No la repitas sin que te lo pida."));
    EXPECT_EQ(f.vault.unlocks, 0);
    EXPECT_FALSE(f.server.busy());
}

TEST(VaultAgentServer, ACommandThatLeftWhileAskedIsCancelledWithoutUnlock)
{
    Fixture f;
    f.user.mode = FakeUser::Mode::hold;
    // A raw client that sends its request and goes away.
    const std::optional<int> fd = AgentSocket::connect(f.server.path());
    ASSERT_TRUE(fd);
    AgentSocket::write(*fd, AgentRequests::encode(listRequest()));
    ASSERT_TRUE(waitFor([&] { return bool(f.user.held); }));
    ::close(*fd);
    f.user.held(true);
    ASSERT_TRUE(waitFor([&] { return !f.server.busy(); }));
    EXPECT_EQ(f.vault.unlocks, 0);
    EXPECT_EQ(f.user.ended, 1);
}

TEST(VaultAgentServer, ACommandThatLeftDuringTheUnlockRunsNothing)
{
    Fixture f;
    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, kSecret)};
    const std::optional<int> fd = AgentSocket::connect(f.server.path());
    ASSERT_TRUE(fd);
    // The command goes away while the fingerprint prompt is up.
    const int client = *fd;
    f.vault.during = [client] { ::shutdown(client, SHUT_RDWR); };
    const QString marker = Sandbox::current().root() + QLatin1String("/corrio");
    AgentSocket::write(client,
                       AgentRequests::encode(runRequest(QStringLiteral("demo-db"), {QStringLiteral("touch"), marker})));
    ASSERT_TRUE(waitFor([&] { return f.vault.unlocks == 1 && !f.server.busy(); }));
    ::close(client);
    EXPECT_EQ(f.user.ended, 1);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(VaultAgentServer, UnlockOutcomesAndWithdrawal)
{
    Fixture f;
    f.vault.items = {element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, kSecret)};
    const QString marker = Sandbox::current().root() + QLatin1String("/corrio");
    const AgentRequest run = runRequest(QStringLiteral("demo-db"), {QStringLiteral("touch"), marker});

    f.vault.failure = AgentProblem{QStringLiteral("Motivo propio.")};
    EXPECT_EQ(f.ask(run), refused("Motivo propio."));
    f.vault.failure = VaultFailure::platform(QStringLiteral("cancelled"));
    EXPECT_EQ(f.ask(run), refused("No se confirmó con la huella."));
    f.vault.failure = VaultFailure::of(VaultError::damaged);
    EXPECT_EQ(f.ask(listRequest()), refused("No se confirmó con la huella."));

    // The window closed while the fingerprint was asked: cancelled, even
    // though the unlock then succeeded.
    f.vault.failure.reset();
    f.vault.during = [&] { f.user.withdrawn = true; };
    EXPECT_EQ(f.ask(run), refused("La petición se canceló."));
    EXPECT_EQ(f.user.ended, 4);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(f.server.busy());
}

TEST(VaultAgentServer, DefaultUnlockNeedsTheQuickUnlockAndRefusesWithoutIt)
{
    Paths::resetForTesting();
    FakeUser user;
    VaultAgentServer server(socketPath(), user.approver());
    server.start();
    ASSERT_TRUE(server.listening());
    EXPECT_EQ(exchange(server.path(), listRequest()), refused("Activa la huella en la bóveda para usar esta función."));

    // With the file there, this system's quick unlock (none yet) refuses.
    ASSERT_TRUE(writeFile(Sandbox::current().support() + QLatin1String("/vault/vault.quickunlock"), "{}"));
    EXPECT_EQ(exchange(server.path(), listRequest()), refused("No se confirmó con la huella."));
    EXPECT_EQ(user.ended, 2);

    // The store's quick unlock is what opens the vault.
    int quick = 0;
    VaultAgentServer::Unlock unlock = VaultAgentServer::vaultUnlock(
        VaultStorage(Sandbox::current().support() + QLatin1String("/vault"), 2000000, 600000),
        [&](const VaultStorage& storage, const QString& reason) -> Result<OpenedVault, VaultFailure> {
            ++quick;
            EXPECT_EQ(storage.directory, Sandbox::current().support() + QLatin1String("/vault"));
            EXPECT_EQ(reason, QStringLiteral("razón"));
            OpenedVault opened;
            opened.items = {element(VaultItem::Kind::login, QStringLiteral("x"), true)};
            return opened;
        });
    const VaultAgentServer::UnlockResult result = unlock(QStringLiteral("razón"));
    ASSERT_TRUE(std::holds_alternative<QList<VaultItem>>(result));
    EXPECT_EQ(std::get<QList<VaultItem>>(result).size(), 1);
    EXPECT_EQ(quick, 1);
}

TEST(VaultAgentServer, UnreadableRequestsGetNoReplyAndNoQuestion)
{
    Fixture f;
    const QByteArray lines[] = {
        QByteArray("no es json"),
        QByteArray(R"({"command":"list","item":""})"),
        QByteArray(70000, 'x'),
    };
    for (const QByteArray& line : lines) {
        std::future<std::optional<QByteArray>> got = std::async(std::launch::async, [&] {
            const std::optional<int> fd = AgentSocket::connect(f.server.path());
            if (!fd)
                return std::optional<QByteArray>(QByteArray("sin conexión"));
            AgentSocket::write(*fd, line);
            std::optional<QByteArray> reply = AgentSocket::readLine(*fd, AgentSocket::replyLimit);
            ::close(*fd);
            return reply;
        });
        ASSERT_TRUE(waitFor([&] { return got.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_FALSE(got.get()) << line.left(40).toStdString();
    }
    EXPECT_EQ(f.user.asked, 0);
    // The server still serves.
    EXPECT_TRUE(f.ask(listRequest()));
}

TEST(VaultAgentServer, StopKeepsAcceptedConnectionsAndEndsListening)
{
    Fixture f;
    f.user.mode = FakeUser::Mode::hold;
    std::future<std::optional<AgentReply>> reply =
        std::async(std::launch::async, [path = f.server.path()] { return VaultCLI::send(listRequest(), path); });
    ASSERT_TRUE(waitFor([&] { return bool(f.user.held); }));
    f.server.stop();
    EXPECT_FALSE(f.server.listening());
    EXPECT_FALSE(QFileInfo::exists(f.server.path()));
    EXPECT_FALSE(AgentSocket::connect(f.server.path()));
    f.user.held(true);
    ASSERT_TRUE(waitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<AgentReply> got = reply.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 0);
    // The accept loop ended with the socket: nothing is left on the pool
    // (it used to spin on the shut-down socket until the process ended).
    EXPECT_TRUE(Pools::sockets().waitForDone(30000));
}

TEST(VaultAgentServer, ARequestReadAfterTheServerIsGoneGetsTheClosingReply)
{
    FakeUser user;
    FakeVault vault;
    auto server = std::make_unique<VaultAgentServer>(socketPath(), user.approver(), vault.unlock());
    server->start();
    ASSERT_TRUE(server->listening());
    const std::optional<int> fd = AgentSocket::connect(server->path());
    ASSERT_TRUE(fd);
    AgentSocket::write(*fd, AgentRequests::encode(listRequest()));
    // Without running the event loop, wait until the server has read the
    // line (nothing of it is left queued on our side), then let it go.
    const auto consumed = [&] {
        int queued = -1;
        return ::ioctl(*fd, SIOCOUTQ, &queued) == 0 && queued == 0;
    };
    for (int i = 0; i < 5000 && !consumed(); ++i)
        ::usleep(2000);
    ASSERT_TRUE(consumed());
    server.reset();
    std::future<std::optional<QByteArray>> line =
        std::async(std::launch::async, [&] { return AgentSocket::readLine(*fd, AgentSocket::replyLimit); });
    ASSERT_TRUE(waitFor([&] { return line.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<QByteArray> got = line.get();
    ::close(*fd);
    ASSERT_TRUE(got);
    EXPECT_EQ(AgentReplies::decode(*got), refused("La app se está cerrando."));
    EXPECT_EQ(user.asked, 0);
}

TEST(VaultAgentServer, SlowClientsCannotHoldEveryReader)
{
    // Eight clients of our own user send their request a byte at a time,
    // each byte well within the receive time-out of a single read, and
    // never finish it. A ninth client's request is still answered, once
    // the slow requests have used up their deadline.
    Fixture f;
    std::atomic<bool> stop{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back([&f, &stop] {
            const std::optional<int> fd = AgentSocket::connect(f.server.path());
            if (!fd)
                return;
            for (int n = 0; n < 600 && !stop; ++n) {
                ::send(*fd, n == 0 ? "{" : " ", 1, MSG_NOSIGNAL);
                ::usleep(50000);
            }
            ::close(*fd);
        });
    }
    std::future<std::optional<AgentReply>> reply =
        std::async(std::launch::async, [path = f.server.path()] { return VaultCLI::send(listRequest(), path); });
    const bool answered =
        waitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    stop = true;
    for (std::thread& t : slow)
        t.join();
    EXPECT_TRUE(answered) << "the slow clients held every reader";
    const std::optional<AgentReply> got = reply.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(f.user.asked, 1);
}

TEST(VaultAgentServer, ManySlowClientsAndAFloodStillLetAWholeRequestThrough)
{
    // 40 clients of our own user send a request a byte a second (and start
    // again when cut off), and 300 more connect and send nothing: a request
    // sent whole is answered, and the connections turned away are told why.
    Fixture f;
    std::atomic<bool> stop{false};
    std::atomic<int> toldWhy{0};
    const QByteArray crowded = AgentReplies::encode(refused("Hay demasiadas conexiones; vuelve a intentarlo"));
    std::vector<std::thread> slow;
    for (int i = 0; i < 40; ++i) {
        slow.emplace_back([&] {
            while (!stop) {
                const std::optional<int> fd = AgentSocket::connect(f.server.path(), 1);
                if (!fd)
                    return;
                for (int n = 0; n < 20 && !stop; ++n) {
                    if (::send(*fd, n == 0 ? "{" : " ", 1, MSG_NOSIGNAL) != 1)
                        break;
                    char reply[256];
                    const ssize_t got = ::recv(*fd, reply, sizeof reply, MSG_DONTWAIT);
                    if (got > 0) {
                        toldWhy += QByteArray(reply, got).trimmed() == crowded ? 1 : 0;
                        break;
                    }
                    if (got == 0)
                        break;
                    for (int t = 0; t < 10 && !stop; ++t)
                        ::usleep(100000);
                }
                ::close(*fd);
            }
        });
    }
    std::vector<int> flood;
    for (int i = 0; i < 300; ++i)
        if (const std::optional<int> fd = AgentSocket::connect(f.server.path(), 1))
            flood.push_back(*fd);
    QTest::qWait(500);

    std::future<std::optional<AgentReply>> reply =
        std::async(std::launch::async, [path = f.server.path()] { return VaultCLI::send(listRequest(), path); });
    const bool answered =
        waitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    stop = true;
    for (std::thread& t : slow)
        t.join();
    int floodToldWhy = 0;
    for (const int fd : flood) {
        char buf[256];
        const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        floodToldWhy += got > 0 && QByteArray(buf, got).trimmed() == crowded ? 1 : 0;
        ::close(fd);
    }
    ASSERT_TRUE(answered);
    const std::optional<AgentReply> got = reply.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(f.user.asked, 1);
    EXPECT_GT(toldWhy + floodToldWhy, 0);
    std::printf("slow clients told why: %d, flood connections told why: %d of %zu\n", toldWhy.load(), floodToldWhy,
                flood.size());
}
