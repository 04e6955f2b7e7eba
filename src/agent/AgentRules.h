// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "agent/AgentProblem.h"
#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"
#include "vault/VaultItem.h"

// The rules every agent request passes before the user is asked, the pick
// of the one secret after approval, and the run of the approved program.
// Pure functions without state of their own; they read the request, the
// elements they are handed and the file system.
namespace AgentRules {

// Nothing when the request may go on, else the localised message of the
// first rule it breaks.
std::optional<QString> problem(const AgentRequest& request);

// True when `s` holds a control character other than tab and line feed, or
// an invisible or direction-changing character.
bool isDeceptive(const QString& s);

// True for an upper-case name of 1 to 64 characters that does not change how
// programs load, which shell or interpreter runs or where traffic goes.
bool validVariable(const QString& name);

// The secret value the request asks for among all unlocked `items`, or the
// reason there is none.
std::variant<QString, AgentProblem> secret(const AgentRequest& request, const QList<VaultItem>& items);

// PATH of the clean tool environment, or "/usr/bin:/bin" without one.
QString defaultSearchPath();

// The standardized path of the executable file `name` names: itself or
// under `cwd` when it holds a "/", else the first match in the absolute
// folders of `path`. Nothing when none exists as an executable non-folder.
std::optional<QString> executable(const QString& name, const QString& cwd, const QString& path);
std::optional<QString> executable(const QString& name, const QString& cwd);

// True when the program can easily reveal, store or send the secret: a
// shell, interpreter, printer or network tool by name, any script, or a
// file that cannot be opened.
bool isRisky(const QString& executablePath);

// Runs the approved program without a shell, in the request's folder, with
// the secret in the request's variable or on its standard input, and gives
// its masked output. Blocks up to `timeout` seconds plus the output wait:
// never call it on the GUI thread.
AgentReply run(const AgentRequest& request, const QString& executablePath, const QString& secret, double timeout);

// `data` decoded as UTF-8 (invalid sequences replaced) with every
// occurrence of the secret, and of its Base64, hexadecimal and
// percent-encoded forms and its longer lines, replaced by "••••••".
QString redact(QByteArrayView data, const QString& secret);

} // namespace AgentRules
