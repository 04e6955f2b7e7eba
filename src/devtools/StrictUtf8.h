// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// UTF-8 that must be valid: the decoders of the developer tools refuse bytes
// that are not text instead of showing replacement characters.
namespace StrictUtf8 {

// The text of `bytes`, or none when they are not valid UTF-8 (overlong
// forms, encoded surrogates and values beyond U+10FFFF included). A leading
// byte-order mark is kept as a character.
std::optional<QString> decode(const QByteArray& bytes);

// True when `text` holds no unpaired surrogate, so it encodes to UTF-8
// without loss.
bool isValidUnicode(const QString& text);

} // namespace StrictUtf8
