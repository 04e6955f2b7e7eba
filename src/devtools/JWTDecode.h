// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// Decoding of JSON Web Tokens for display. The signature is never checked:
// the tool only shows what the token says.
namespace JWTDecode {

// The token's segments: trimmed, a leading "Bearer " (any case) dropped,
// split at every "." with empty pieces left out.
QStringList parts(const QString& token);

// The display text of one segment: URL-safe Base64 (padding optional, no
// whitespace) holding a JSON object or array, written again indented with
// its members in the token's order; "(no se pudo decodificar)" when it is
// not.
QString decode(const QString& segment);

// The "exp" claim of the payload (the second segment) as "Venció: <fecha>"
// or "Vence: <fecha>" against `nowSeconds`; none without two segments or
// without a numeric "exp".
std::optional<QString> expiry(const QStringList& parts, double nowSeconds, const QLocale& locale = QLocale(),
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

// The error line for a token that is not empty but has fewer than two
// segments.
QString tooFewPartsText();

// The note shown under the decoded segments.
QString signatureNote();

} // namespace JWTDecode
