// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// The rule a new master password must satisfy, and the generator of random
// passwords for the element editor.
namespace VaultPassword {

// Why `candidate` is refused as a master password, or none when accepted.
// Counts user-perceived characters: fewer than 12 gives "Usa al menos 12
// caracteres."; otherwise 5 or fewer distinct ones give "Repite menos
// caracteres.".
std::optional<QString> problem(const QString& candidate);

// `length` characters (0 or more) drawn uniformly from the 67 characters
// "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%*+-_?" with
// the system's secure random generator. Empty when the generator fails.
QString generate(int length);

// The generator's alphabet.
QLatin1String alphabet();

} // namespace VaultPassword
