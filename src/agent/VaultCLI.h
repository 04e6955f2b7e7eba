// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"

// The vault command: the program started with "boveda" as its first
// argument. It turns its words into one request, sends it to the running
// application over the agent socket, prints what the reply carries and
// exits with the reply's status. It checks only its own grammar; whether a
// request is allowed is the application's decision. It never sees a secret.
namespace VaultCLI {

// Where the command's texts go: the bytes, and whether they are for the
// standard error (else the standard output).
using Writer = std::function<void(QByteArrayView bytes, bool error)>;

// The whole command for the words after "boveda"; returns the exit status.
// Without a writer it writes to descriptors 1 and 2 (failed writes are
// ignored).
qint32 main(const QStringList& words, const Writer& writer = {});

// The request the words ask for in the folder `cwd`, or nothing when they
// do not follow the grammar:
//   lista | list
//   usar | use | run  NAME  [--stdin] [--env VAR] [--campo|--field LABEL]  --  PROGRAM [ARGS...]
std::optional<AgentRequest> parse(const QStringList& words, const QString& cwd);

// One exchange with the application on the socket at `path`: nothing on
// any failure (no server, path too long, no or undecodable reply).
std::optional<AgentReply> send(const AgentRequest& request, const QString& path);

// The usage text, without a final newline.
QString usage(bool english);

// Whether the command speaks English: the application's language begins
// with "en".
bool english();

} // namespace VaultCLI
