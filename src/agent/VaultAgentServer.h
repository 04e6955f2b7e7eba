// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "agent/AgentProblem.h"
#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"
#include "vault/VaultError.h"
#include "vault/VaultItem.h"
#include "vault/VaultStorage.h"

class Settings;

// How the server asks the user about one request. All three run on the
// main thread. `ask` gets the request and, for "run", the resolved program
// path, and must call `answer` exactly once, on the main thread, with true
// when the user allowed it (an answer function dropped unanswered counts as
// a no). `withdrawn` tells, after the vault was opened, whether the user
// dismissed the question after allowing it; `end` closes what `ask` showed
// once the allowed request has its reply.
struct AgentApprover
{
    std::function<void(const AgentRequest& request, const std::optional<QString>& executable,
                       std::function<void(bool)> answer)>
        ask;
    std::function<bool()> withdrawn;
    std::function<void()> end;

    // Refuses every request; never shows anything.
    static AgentApprover refusing();
};

// The application side of agent access. While the setting vaultAgentAccess
// is on it listens on the agent socket, takes connections of our own user
// only and answers one request per connection. Sockets, the vault unlock and
// the program run work off the main thread; every decision (the rules, the
// program lookup, one request at a time, the user's approval, the check
// that the asking command still waits, the unlock's outcome, the list or the
// run) is taken on the main thread, the thread of the application object.
// It never sends a secret: a list gives names, a run the masked output.
//
// Build, sync, start and stop on the main thread; an application object
// must exist while it listens.
class VaultAgentServer final
{
public:
    // The outcome of opening the vault: every element, a refusal with its
    // own message, or any other failure (prompt cancelled or not confirmed,
    // vault unreadable).
    using UnlockResult = std::variant<QList<VaultItem>, AgentProblem, VaultFailure>;
    // Opens the vault after a user-presence check whose prompt shows the
    // reason. Blocks; called off the main thread.
    using Unlock = std::function<UnlockResult(const QString& reason)>;
    // The quick unlock of the vault store (the vault's platform layer).
    using QuickUnlock =
        std::function<Result<OpenedVault, VaultFailure>(const VaultStorage& storage, const QString& reason)>;

    // A server on `path`. Without an approver every request is refused;
    // without an unlock the vault in the support folder's "vault" folder is
    // opened through the vault's quick unlock (see vaultUnlock), which
    // refuses while this system has none.
    explicit VaultAgentServer(QString path, std::optional<AgentApprover> approver = std::nullopt, Unlock unlock = {});
    // Stops listening (a server that is gone can answer nothing).
    ~VaultAgentServer();
    VaultAgentServer(const VaultAgentServer&) = delete;
    VaultAgentServer& operator=(const VaultAgentServer&) = delete;

    // The application's server on the support folder's "agentes.sock", made
    // on first use and kept for the life of the process.
    static VaultAgentServer& shared();

    // The default unlock over `storage`: without the quick-unlock file it
    // refuses with "Activa la huella en la bóveda para usar esta función.";
    // otherwise the elements `quick` opens (the session is dropped).
    static Unlock vaultUnlock(VaultStorage storage, QuickUnlock quick);

    // The windowed application installs the approval window, its own quick
    // unlock and the shim writer here; each takes effect from the next
    // request (or sync). Main thread.
    void setApprover(AgentApprover approver);
    void setUnlock(Unlock unlock);
    // Called by every sync that finds access on (rewrites the command shims).
    void setShimWriter(std::function<void()> writeShims);

    // Listens while settings.vaultAgentAccess() holds, else stops. With the
    // setting on the shims are rewritten every time, also when the server
    // was already listening and when listening failed.
    void sync(const Settings& settings);
    // Makes sure the support folder exists (0700), then listens on the path
    // (socket file 0600) and starts the accept loop. A failure leaves the
    // server not listening and reports nothing.
    void start();
    // Stops accepting and removes the socket file; connections already
    // accepted still get their reply.
    void stop();

    QString path() const;
    bool listening() const;
    // A request is between the start of its approval and its reply.
    bool busy() const;

    // Sorted as the list reply gives titles: by Unicode code points, with
    // canonically equivalent titles equal; equal titles are all kept.
    static QStringList sortedTitles(QStringList titles);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
