// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The command-line modes that need no display. Each prints its lines to
// `out` and returns the process exit status. One file per mode
// (CliBackup.cpp, CliImport.cpp, CliList.cpp, CliVault.cpp).
namespace CliModes {

int backup(QTextStream& out);
int importChatGPT(const QString& path, QTextStream& out);
int list(QTextStream& out);
int l10n(QTextStream& out);

// The vault command's words after "boveda".
int vault(const QStringList& words, QTextStream& out, QTextStream& err);

// What a mode whose subsystem has not landed prints; returns 1, never success.
int notAvailable(QTextStream& out, const QString& what);

} // namespace CliModes
