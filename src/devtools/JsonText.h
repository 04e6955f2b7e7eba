// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "base/Result.h"

// A strict JSON reader and writer (RFC 8259) for the developer tools. The
// reader keeps every number and every string exactly as written, so a value
// written again is never altered: a 20-digit integer keeps all its digits and
// an escape stays the escape the user typed.
namespace JsonText {

enum class TopLevel {
    AnyValue,      // objects, arrays, strings, numbers, true, false, null
    ContainerOnly, // only an object or an array
};

// Checks that `text` is one JSON value (surrounded by optional JSON
// whitespace). The error is a Spanish detail naming the line and column.
Result<void> validate(const QString& text, TopLevel top = TopLevel::AnyValue);

// Reads `text` and writes it again in compact form (no whitespace outside
// strings); with `sortKeys` the members of every object are ordered by key
// (by the decoded key, UTF-16 code-unit order; members with equal keys keep
// their order).
Result<QString> rewrite(const QString& text, bool sortKeys, TopLevel top = TopLevel::AnyValue);

// When `text` is a JSON object with at least one member and its member
// `key` (the last one of that name) is a number, that number.
std::optional<double> memberNumber(const QString& text, const QString& key);

} // namespace JsonText
