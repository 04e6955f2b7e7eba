// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "base/Result.h"
#include "catalogue/SessionInfo.h"
#include "launch/LaunchRecord.h"

class QObject;
class TerminalSession;

// A new interactive session, up to its running terminal: the project folder
// (made, and put under versioning when asked), the launch record, the
// command line and the terminal started in that folder. What remains for
// the store: add the terminal to the active window's workspace, keep the
// launch as a pending launch (front of the list, lanzadas.json rewritten)
// and select it. prepareFolder() may run on a worker thread (git is waited
// for); the rest runs on the main thread.
namespace SessionCreation {

struct Plan
{
    LaunchRecord record; // no forkOf, model or excluded; claudeSessionId for Claude
    QString folder;      // also record.cwd
    QString command;     // the line the login shell runs first

    friend bool operator==(const Plan&, const Plan&) = default;
};

// The folder is `folder` when given (trailing slashes dropped), else
// NewSessionPaths::folderName(name) under NewSessionPaths::base(). For
// Claude a fresh lower-case conversation id, unlike the upper-case one
// inside record.id, is recorded and appended as " --session-id <id>".
// The chosen model reaches the tool only through the command line.
Plan plan(const QString& name, const std::optional<QString>& folder, Source source, const QString& model);

// Creates the folder with its parents and, with `versioning`, starts a git
// repository there (a failed git run is not reported). A folder that
// cannot be created fails with "No se pudo crear la carpeta <path>." and
// nothing else is done: no tool may start elsewhere in its place. Blocks
// on git and touches no settings: callable from a worker thread.
Result<void> prepareFolder(const QString& folder, bool versioning);

// After a successful prepareFolder() with versioning, on the main thread:
// the folder is remembered for automatic versions.
void remember(const QString& folder);

// A terminal whose session id and name are the session name, started in
// the plan's folder with its command line; owned by `parent` when given.
TerminalSession* startTerminal(const Plan& plan, const QString& name, QObject* parent = nullptr);

struct Started
{
    LaunchRecord record;
    TerminalSession* terminal = nullptr; // owned by the caller (or `parent`)
};

// plan(), prepareFolder(), remember() when versioning, then
// startTerminal(), all at once. A folder that cannot be created ends it
// with that failure before anything starts.
Result<Started> start(const QString& name, const std::optional<QString>& folder, Source source, const QString& model,
                      bool versioning, QObject* parent = nullptr);

} // namespace SessionCreation
