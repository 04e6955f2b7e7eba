// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/SecretBytes.h"
#include "vault/VaultFile.h"

// An opened vault, held in memory by whoever opened it: the 256-bit vault
// key that seals the element list, and the vault file's record as last read
// or written. The key exists unwrapped only here, in a buffer that wipes
// itself.
struct VaultSession
{
    SecretBytes key;
    VaultFile header;

    friend bool operator==(const VaultSession&, const VaultSession&) = default;
};
