// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The one request line the vault command sends to the running application:
// either "list" (names of the elements offered to agents) or "run" (run one
// program with one secret). It never carries a secret itself.
struct AgentRequest
{
    QString command;                // "list" or "run"
    QString item;                   // element title; "" for "list"
    std::optional<QString> field;   // label of the wanted secret field
    std::optional<QString> envName; // variable that receives the secret
    bool stdin = false;             // the secret goes to standard input instead
    QStringList argv;               // program and its arguments; [] for "list"
    QString cwd;                    // folder the program runs in

    friend bool operator==(const AgentRequest&, const AgentRequest&) = default;
};

// The line form: one compact JSON object without the final newline (the
// socket adds it). JSON escaping keeps any newline of a field out of the
// line itself.
namespace AgentRequests {

QByteArray encode(const AgentRequest& request);

// Strict on what the record needs: every required member present with its
// type, else nothing. Unknown members are ignored, an optional member that
// is null counts as absent, white space (the trailing newline) is accepted.
std::optional<AgentRequest> decode(QByteArrayView line);

} // namespace AgentRequests
