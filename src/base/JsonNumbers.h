// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// JSON text whose numbers lie outside the range of a double ("1e999",
// "-1e999", "1e-999") is refused whole by QJsonDocument. Such a number is
// still a number: this gives the same text with each of them replaced by
// the nearest representable value (the largest finite double of that sign,
// or zero), everything else (strings included) byte for byte as it was.
namespace JsonNumbers {

QByteArray inRange(const QByteArray& json);

} // namespace JsonNumbers
