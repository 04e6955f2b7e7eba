// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The command-line modes that need no display. Each prints its lines to
// `out` and returns the process exit status. One file per mode
// (CliBackup.cpp, CliImport.cpp, CliList.cpp, CliVault.cpp, CliStatusLine.cpp).
namespace CliModes {

int backup(QTextStream& out);
int importChatGPT(const QString& path, QTextStream& out, QTextStream& err);
int list(QTextStream& out);
int l10n(QTextStream& out);

// The vault command's words after "boveda".
int vault(const QStringList& words, QTextStream& out, QTextStream& err);

// What a mode whose subsystem has not landed prints; returns 1, never success.
int notAvailable(QTextStream& out, const QString& what);

// The hidden status-line mode (CliStatusLine.cpp): the status JSON on
// standard input, its rate limits written to `captureFile`.
int claudeLimits(const QString& captureFile);

// Before the self-test runs: a QUORVANTEL_SUPPORT already in the
// environment (whatever its value) is left; otherwise it is set, for this
// process, to the temporary folder + "/quorvantel-selftest-" + a new UUID in
// upper case, so every support path points into a throw-away folder. The
// folder is not created here. Returns the value in effect.
QString prepareSelfTestSupport();

} // namespace CliModes
