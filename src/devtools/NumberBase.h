// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// One value row of a converter tool: its label and the value to show and copy.
struct ValueRow
{
    QString label;
    QString value;

    friend bool operator==(const ValueRow&, const ValueRow&) = default;
};

// Integers written in a base from 2 to 36, for the number-base tool.
namespace NumberBase {

// The prefixes known for a base, in the order tried: "0x"/"0X" for 16,
// "0b"/"0B" for 2, "0o"/"0O" for 8, none otherwise.
QStringList prefixes(int base);

// Spaces and tabs around the text are ignored, "_" anywhere is removed, a
// leading "-" negates, one prefix of the base is dropped; the rest is a
// signed 64-bit integer in that base (an optional sign of its own, digits in
// either case). None when the text is not a number in that base or does not
// fit. `base` must be from 2 to 36.
std::optional<qint64> parse(const QString& text, int base);

// The value in `base` with upper-case letters, a leading "-" when negative
// and no prefix.
QString format(qint64 value, int base);

// The line shown instead of the rows for a text that is not a number.
QString invalidText();

// The four rows "Decimal", "Hexadecimal", "Binario", "Octal".
QList<ValueRow> rows(qint64 value);

} // namespace NumberBase
