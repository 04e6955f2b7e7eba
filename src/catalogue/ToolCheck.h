// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "catalogue/SessionInfo.h"

// Where the AI tools `claude` and `codex` are installed, whether their data
// folders hold conversations and whether the user is signed in to each
// (for Codex configured with a provider of its own, unknown: usable).
//
// Two process-wide caches keep the cost of the periodic check low: the
// login-shell lookup of an executable (600 s, found and not found alike) and
// the sign-in state of each tool (300 s). check(true) empties both. Every
// outside program runs through Spawn: a process group of its own, null
// standard input, one pipe, and a deadline that kills the whole group, so a
// tool that leaves a grandchild holding the pipe cannot stall the check.
//
// Blocking (runs programs): call from worker threads. Thread-safe.
namespace ToolCheck {

struct Status
{
    std::optional<QString> claudePath;  // absolute path of `claude`, absent when not found
    std::optional<QString> codexPath;   // absolute path of `codex`
    bool claudeFolder = false;          // claudeDir/projects exists
    bool codexFolder = false;           // codexDir/sessions exists
    std::optional<bool> claudeSignedIn; // absent: unknown, or no executable
    std::optional<bool> codexSignedIn;

    bool claude() const { return claudePath.has_value() || claudeFolder; }
    bool codex() const { return codexPath.has_value() || codexFolder; }

    friend bool operator==(const Status&, const Status&) = default;
};

// The whole check. `force` empties both caches first, so a tool installed a
// moment ago is found and its sign-in state is asked anew.
Status check(bool force);

// Absolute path of the executable `name`: the fixed install folders first,
// then nvm's version folders, then (only for "claude" and "codex") the
// cached login-shell lookup.
std::optional<QString> findBinary(const QString& name);

// Forgets both caches without asking anything, as a new process would,
// so a test can change the home's tools. Never called by the program itself.
void resetForTesting();

// The fixed folders findBinary() tries, in order (no nvm, no shell).
QStringList candidateFolders();

// `claude auth status` prints a JSON object with "loggedIn", possibly after
// warning lines: true/false from that key, none when unreadable.
std::optional<bool> parseClaudeAuth(const QString& output);
// `codex login status` prints text ("Logged in using ChatGPT", "API key
// configured", "Not logged in"): signed out wins over signed in;
// unrecognised text is unknown when the exit status is 0 and signed out
// otherwise.
std::optional<bool> parseCodexLogin(const QString& output, int exitCode);
// The model provider a Codex configuration (config.toml) selects: the
// active profile's "model_provider" ([profiles.<name>] of the top-level
// "profile"), else the top-level "model_provider", else "openai". Codex
// signs in only to "openai"; any other provider takes its own key, so
// `codex login status` says nothing about whether Codex can be used.
QString parseCodexProvider(const QString& config);

// The makers' installation pages.
QUrl claudeInstallURL();
QUrl codexInstallURL();

} // namespace ToolCheck
