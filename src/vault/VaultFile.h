// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>

// The record of the vault file "vault.quorvantelvault": one compact JSON
// object whose byte fields are Base64 (RFC 4648, padded). Every key is
// required when reading, in any order; unknown keys are ignored.
struct VaultFile
{
    qint64 version = 1;    // format version; always 1 when written
    QByteArray salt;       // 32 random bytes
    qint64 iterations = 0; // PBKDF2 iteration count of this vault
    QByteArray wrappedKey; // the vault key sealed under the password key (60 bytes)
    QByteArray items;      // the element list sealed under the vault key

    friend bool operator==(const VaultFile&, const VaultFile&) = default;

    QByteArray encode() const;
    // None when the text is no such object: a missing key, a wrong type, a
    // number that is no integer, or a byte field that is not Base64.
    static std::optional<VaultFile> decode(const QByteArray& json);
};
