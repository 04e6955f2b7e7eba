// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "base/Result.h"

// What the JSON tool shows for its current input and options.
struct JSONToolOutput
{
    QString output;
    std::optional<QString> error; // "JSON no válido: <detail>"

    // The "JSON válido" label shows only with a result and no error.
    bool showsValid() const { return !error && !output.isEmpty(); }
    friend bool operator==(const JSONToolOutput&, const JSONToolOutput&) = default;
};

// Validation and re-indentation of JSON text. The re-indenter works on the
// text as typed, so numbers, escapes and key order stay as the user wrote
// them unless key sorting is asked for.
namespace JSONFormat {

// Validates `text` (any top-level value). With `sortKeys` the source is the
// value written again compactly with sorted keys, else `text` untouched; the
// result is the source re-indented with `indent` when `pretty`, minified
// otherwise. The error is the reader's detail.
Result<QString> format(const QString& text, bool pretty, const QString& indent, bool sortKeys);

// Re-indents JSON text one character at a time, one level per `indent`.
// Assumes valid JSON and does no validation of its own.
QString pretty(const QString& text, const QString& indent);

// Removes every whitespace character outside strings.
QString minify(const QString& text);

// The indentation choice of the tool: 2 or 4 spaces, 0 for one tab, -1 for
// minified.
QString indentText(int indent);

// The tool's output for an input and its options: empty with no error for
// blank input, else the formatted text or "JSON no válido: <detail>".
JSONToolOutput toolOutput(const QString& input, int indent, bool sortKeys);

} // namespace JSONFormat
