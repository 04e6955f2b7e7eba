// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Percent-encoding of a URL component, as ECMAScript's encodeURIComponent.
namespace UrlEncoding {

// The 71 characters left unescaped: ASCII letters and digits and -_.!~*'().
const QString& uriComponentAllowed();
bool isAllowed(QChar c);

// Every UTF-8 byte of a character outside the allowed set as "%XX" with
// upper-case digits. None only for text with an unpaired surrogate.
std::optional<QString> encode(const QString& text);

// Every "%" followed by two hexadecimal digits becomes that byte; the bytes
// must be UTF-8. A "%" without two digits after it gives none. "+" stays "+".
std::optional<QString> decode(const QString& text);

} // namespace UrlEncoding
