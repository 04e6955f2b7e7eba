// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Base64 of UTF-8 text for the encoder tool.
namespace Base64Text {

// Standard alphabet with "+" and "/", padded with "=", one line. Never fails.
QString encode(const QString& text);

// Tolerant clean-up, then strict decoding: whitespace anywhere is removed,
// the URL-safe "-" and "_" are read as "+" and "/", missing padding is
// added; any other character, padding in the wrong place or bytes that are
// not UTF-8 give none.
std::optional<QString> decode(const QString& text);

// The strict step alone: `text` must be standard Base64 whose length is a
// multiple of four, with "=" only at the end of the last group.
std::optional<QByteArray> decodeStrict(const QString& text);

} // namespace Base64Text
