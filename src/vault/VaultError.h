// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "base/Result.h"

// The vault's one error enumeration. The vault controller turns every case
// into its message; the order is fixed.
enum class VaultError {
    wrongPassword, // the password does not open the sealed vault key
    damaged,       // a vault or quick-unlock file cannot be read, decoded or opened, or breaks a bound
    alreadyExists, // creating finds a vault file
    newerVersion,  // the file's format version is above 1
    cannotWrite,   // a key cannot be made, or the folder or a file cannot be written
};

// The case name ("wrongPassword", "damaged", ...), the error's default
// description.
QString vaultErrorName(VaultError error);

// Why a vault operation failed (the error of a Result<T, VaultFailure>): a VaultError, or an error of the platform
// (the cryptography library, the quick-unlock layer) passed on unchanged.
// `detail` describes a platform error for diagnostics; it never holds a
// password, a key or any element text.
struct VaultFailure
{
    std::optional<VaultError> error;
    QString detail;

    VaultFailure() = default;
    VaultFailure(VaultError e) : error(e), detail(vaultErrorName(e)) {}
    VaultFailure(std::optional<VaultError> e, QString d) : error(e), detail(std::move(d)) {}

    static VaultFailure of(VaultError e) { return {e, vaultErrorName(e)}; }
    static VaultFailure platform(QString detail) { return {std::nullopt, std::move(detail)}; }

    bool is(VaultError e) const { return error && *error == e; }
    friend bool operator==(const VaultFailure&, const VaultFailure&) = default;
};
