// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgentSocketChecks.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "agent/AgentReply.h"
#include "base/Pools.h"
#include "agent/AgentRequest.h"
#include "agent/VaultAgentServer.h"
#include "agent/VaultCLI.h"
#include "selftest/AgentChecks.h"
#include "selftest/SelfTestRun.h"

namespace {

// What the approval double answers, and how often each double was called.
struct Answer
{
    std::atomic<bool> allow{true};
    std::atomic<int> asked{0};
    std::atomic<int> unlocked{0};
};

// VaultCLI::send() on a thread of its own while this (the main) thread keeps its
// event loop turning in steps of 20 ms, for at most 20 seconds: the server
// answers on the main thread.
std::optional<AgentReply> call(const std::optional<AgentRequest>& parsedRequest, const QString& path)
{
    // Words that do not parse make no request, and no reply comes.
    if (!parsedRequest)
        return std::nullopt;
    const AgentRequest request = *parsedRequest;
    struct Box
    {
        std::optional<AgentReply> reply;
        std::atomic<bool> done{false};
    };
    const auto box = std::make_shared<Box>();
    Pools::start(Pools::sockets(), [box, request, path] {
        box->reply = VaultCLI::send(request, path);
        box->done = true;
    });
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!box->done && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!box->done)
        return std::nullopt;
    return box->reply;
}

QString describe(const std::optional<AgentReply>& reply)
{
    return reply ? QString::fromUtf8(AgentReplies::encode(*reply)) : QStringLiteral("nil");
}

// The request the vault command makes of its words in `folder`.
std::optional<AgentRequest> parsed(const QStringList& words, const QString& folder)
{
    return VaultCLI::parse(words, folder);
}

} // namespace

void AgentSocketChecks::socket(const SelfTestRun& run, const QString& folder)
{
    const QString path = folder + QStringLiteral("/a.sock");
    const auto answer = std::make_shared<Answer>();

    AgentApprover approver;
    approver.ask = [answer](const AgentRequest&, const std::optional<QString>&, std::function<void(bool)> reply) {
        ++answer->asked;
        reply(answer->allow.load());
    };
    approver.withdrawn = [] { return false; };
    approver.end = [] {};
    const QList<VaultItem> items = AgentChecks::items();
    VaultAgentServer server(path, approver, [answer, items](const QString&) -> VaultAgentServer::UnlockResult {
        ++answer->unlocked;
        return items;
    });
    server.start();

    {
        const int bits = SelfTestRun::permissions(path);
        run.check(QStringLiteral("agentes: el socket es solo de tu usuario"), bits == 0600, QString::number(bits, 8));
    }
    {
        // The program sees the secret (it prints its length); the reply
        // shows only the mask.
        const std::optional<AgentReply> reply =
            call(parsed({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--env"),
                         QStringLiteral("CLAVE"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("echo ${#CLAVE}; echo $CLAVE")},
                        folder),
                 path);
        run.check(QStringLiteral("agentes: el programa recibe el secreto y la respuesta no lo contiene"),
                  reply && reply->status == 0
                      && reply->out == QString::number(AgentChecks::secret().size()) + QStringLiteral("\n••••••\n"),
                  describe(reply));
    }
    {
        const std::optional<AgentReply> reply =
            call(parsed({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--stdin"),
                         QStringLiteral("--"), QStringLiteral("cat")},
                        folder),
                 path);
        run.check(QStringLiteral("agentes: también por la entrada estándar"),
                  reply && reply->out == QStringLiteral("••••••\n"), describe(reply));
    }
    {
        const std::optional<AgentReply> reply = call(parsed({QStringLiteral("lista")}, folder), path);
        run.check(QStringLiteral("agentes: la lista da solo los nombres marcados"),
                  reply && reply->items == QStringList{QStringLiteral("demo-db")});
    }
    {
        answer->allow = false;
        const int unlockedBefore = answer->unlocked;
        const std::optional<AgentReply> reply =
            call(parsed({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--stdin"),
                         QStringLiteral("--"), QStringLiteral("cat")},
                        folder),
                 path);
        run.check(QStringLiteral("agentes: si rechazas, no se abre la bóveda ni se ejecuta"),
                  reply && reply->error && reply->out.isEmpty() && answer->unlocked == unlockedBefore);
    }
    {
        // A blocked variable: the reply itself is not examined.
        const std::optional<AgentRequest> request =
            parsed({QStringLiteral("usar"), QStringLiteral("demo-db"), QStringLiteral("--env"), QStringLiteral("PATH"),
                    QStringLiteral("--"), QStringLiteral("cat")},
                   folder);
        const int askedBefore = answer->asked;
        (void)call(request, path);
        run.check(QStringLiteral("agentes: una petición no válida ni siquiera te pregunta"),
                  request.has_value() && answer->asked == askedBefore);
    }

    server.stop();
    {
        const std::optional<AgentRequest> request = parsed({QStringLiteral("lista")}, folder);
        run.check(QStringLiteral("agentes: apagado, no hay quien responda"),
                  request && !VaultCLI::send(*request, path).has_value() && !SelfTestRun::exists(path));
    }
}
