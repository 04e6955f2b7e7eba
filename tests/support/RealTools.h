// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The real `claude` and `codex` command-line tools as the tests run them:
// offline, against the loopback stand-in of their model APIs (ModelStandIn),
// with HOME inside the sandbox.
namespace RealTools {

// The folder that holds the installed tools: QV_TOOLS_DIR, or else
// tests/tools/node_modules/.bin of the source tree.
QString dir();

// Writes `codexDir`/config.toml: a provider "standin" at 127.0.0.1:`port`
// that speaks the responses API and takes its key from OPENAI_API_KEY, with
// `model` as the top-level model (none when it is empty). Returns false when
// the file could not be written.
bool writeCodexConfig(const QString& codexDir, int port, const QString& model = QStringLiteral("gpt-5-codex"));

// KEY=VALUE entries that send `claude` to the stand-in at `port` with a
// made-up API key and without its auto-updater.
QStringList claudeEnvironment(int port);

// claudeEnvironment() plus the OPENAI_API_KEY that the codex configuration
// names, for tests that run both tools.
QStringList environment(int port);

// Exports KEY=VALUE entries into this process's environment, for code under
// test that hands its own environment to the tools.
void exportEnvironment(const QStringList& entries);

} // namespace RealTools
