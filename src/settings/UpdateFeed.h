// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "base/Result.h"
#include "settings/UpdateRelease.h"

// The signed update feed. The feed is one JSON object
//   {"payload": "<base64 of the release JSON>", "signature": "<base64>"}
// where the signature is Ed25519 over the decoded payload bytes, made with
// the maker's private key; the build carries only the public key. Nothing
// of an unsigned or wrongly signed feed is used.
namespace UpdateFeed {

// Longest feed document read; anything longer is refused unread.
inline constexpr qint64 maxDocumentBytes = 256 * 1024;

// The release the feed announces, or the Spanish reason it cannot be used.
Result<UpdateRelease> read(const QByteArray& document, const QByteArray& publicKey);

// Whether an Ed25519 `signature` over `data` verifies with the raw 32-byte
// `publicKey`.
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Whether `candidate` is a later version than `running` (numeric, part by
// part; "1.2" equals "1.2.0"). An unknown running version ("?") counts as
// older than any release.
bool isNewer(const QString& candidate, const QString& running);

} // namespace UpdateFeed
