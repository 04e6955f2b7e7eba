// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "vault/VaultItem.h"

struct SelfTestRun;

// How agent access to vault secrets behaves: which variable names and
// hidden characters are refused, which elements an agent may use, how a
// secret is masked in program output, which programs count as risky, how a
// hung program and a lingering child are handled and where programs are
// looked up, and how the command's skill files and shims are installed.
// Works in `folder` (short, private), which the caller made and
// removes; the rules work on in-memory test elements and open no vault.
namespace AgentChecks {

// The secret of the element "demo-db".
QString secret();
// "demo-db" (a login offered to agents), "privado" (a login without an
// agent choice) and "tarjeta" (a card, agent choice on).
QList<VaultItem> items();

// How the vault command reads its words, and the rules checked before a
// request reaches the user.
void rules(const SelfTestRun& run, const QString& folder);
// The run of an approved program and the lookup of programs.
void programs(const SelfTestRun& run, const QString& folder);
// The skill files and command shims, written into the folders "claude",
// "codex" and "bin" of `folder`, never into the tools' real folders.
void installation(const SelfTestRun& run, const QString& folder);

} // namespace AgentChecks
