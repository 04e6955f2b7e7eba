// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "vault/SecretBytes.h"
#include "vault/VaultError.h"

// The quick unlock's secret in the user's Secret Service (the desktop
// keyring), through libsecret: one item per set-up, labelled
// "Quorvantel AI: desbloqueo de la bóveda", found by its attribute "key-id"
// (the hexadecimal form of 16 random bytes). Blocking, any thread; the
// service may ask the user to unlock the keyring first. Errors never carry
// the secret.
namespace VaultKeyring {

// libsecret's name of the user's default collection (normally "login") and
// of the in-memory collection that ends with the session.
inline constexpr const char* defaultCollection = "default";
inline constexpr const char* sessionCollection = "session";

// Stores `secret` under `keyId` in `collection` (an alias or a collection's
// object path), replacing an item with the same key id.
Result<void, VaultFailure> store(const QString& collection, const QByteArray& keyId, const SecretBytes& secret);
// The secret stored under `keyId`: none when no such item exists; a
// platform failure when the service cannot be asked or refuses.
Result<std::optional<SecretBytes>, VaultFailure> lookup(const QByteArray& keyId);
// Removes the items stored under `keyId`; false when the service could not
// be asked.
[[nodiscard]] bool remove(const QByteArray& keyId);
// A Secret Service runs on the session bus or can be started by it.
bool answers();

} // namespace VaultKeyring
