// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "vault/SecretBytes.h"
#include "vault/VaultError.h"

// The vault's cryptographic primitives on the system's libcrypto: random
// bytes from its secure generator, PBKDF2-HMAC-SHA256, and AES-256-GCM
// sealed boxes in the combined form (12-byte nonce, ciphertext, 16-byte
// tag). A failure of the library is reported as a platform failure naming
// the step; nothing secret is ever part of it.
namespace VaultCrypto {

inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
inline constexpr std::size_t boxOverhead = nonceSize + tagSize;

// `count` bytes of the secure random generator; none when it fails.
std::optional<SecretBytes> randomBytes(std::size_t count);

// PBKDF2 with HMAC-SHA256; none when the library refuses (an iteration
// count of 0 or above the library's range, say).
std::optional<SecretBytes> pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, unsigned iterations,
                                        std::size_t length);

// HKDF with SHA-256 (RFC 5869, extract and expand) of the input key
// material `secret`; none when the library refuses.
std::optional<SecretBytes> hkdfSha256(const SecretBytes& secret, QByteArrayView salt, QByteArrayView info,
                                      std::size_t length);

// Seals `plaintext` under the 32-byte `key` with a fresh random nonce and
// the authenticated data `aad`; the combined form.
Result<QByteArray, VaultFailure> seal(const SecretBytes& key, QByteArrayView plaintext, QByteArrayView aad);

// Opens a combined box. A box shorter than nonce and tag, a wrong key or
// authenticated data, or any changed byte fails.
Result<SecretBytes, VaultFailure> open(const SecretBytes& key, QByteArrayView box, QByteArrayView aad);

} // namespace VaultCrypto
