// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct SelfTestRun;

// How the vault protects its file, opens, refuses and re-keys, derives its
// keys, judges and generates master passwords, searches its elements,
// records the user's consent and copies a secret to a clipboard. A test
// vault with a cheap key derivation is made in the folder "vault" of
// `folder`, which the caller made and removes; the consent goes to a
// settings file of its own there and the copy to a private clipboard.
//
// The steps from creating the vault to re-keying it run as one block: the
// first of them that fails ends the block with a single line "bóveda"
// carrying the error, and the checks after the block still run. The copy
// is cleared on the event loop, which the check turns for half a second.
namespace VaultChecks {
void vault(const SelfTestRun& run, const QString& folder);
} // namespace VaultChecks
