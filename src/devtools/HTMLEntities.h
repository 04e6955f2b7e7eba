// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

// HTML character references for the encoder tool.
namespace HTMLEntities {

// The 45 named entities the decoder knows (names are case-sensitive).
const QHash<QString, QString>& named();

// Escapes &, <, >, the double quote and the apostrophe ("&#39;"); every other
// character is copied. Never fails.
QString encode(const QString& text);

// One left-to-right pass over "&#<decimal>;", "&#x<hex>;" / "&#X<hex>;" and
// "&<name>;": a reference to a valid code point (not a surrogate, below
// 0x110000) or a known name is replaced; anything else stays as written.
// A replacement is never decoded again. Never fails.
QString decode(const QString& text);

} // namespace HTMLEntities
