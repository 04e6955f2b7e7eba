// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <QString>

// The vault's one error enumeration. The vault controller turns every case
// into its message; the order is fixed.
enum class VaultError {
    wrongPassword, // the password does not open the sealed vault key
    damaged, // a vault or quick-unlock file cannot be read, decoded or opened, or breaks a bound
    alreadyExists, // creating finds a vault file
    newerVersion, // the file's format version is above 1
    cannotWrite, // a key cannot be made, or the folder or a file cannot be written
};

// The case name ("wrongPassword", "damaged", ...), the error's default
// description.
QString vaultErrorName(VaultError error);

// Why a vault operation failed: a VaultError, or an error of the platform
// (the cryptography library, the quick-unlock layer) passed on unchanged.
// `detail` describes a platform error for diagnostics; it never holds a
// password, a key or any element text.
struct VaultFailure
{
    std::optional<VaultError> error;
    QString detail;

    static VaultFailure of(VaultError e) { return { e, vaultErrorName(e) }; }
    static VaultFailure platform(QString detail) { return { std::nullopt, std::move(detail) }; }

    bool is(VaultError e) const { return error && *error == e; }
    friend bool operator==(const VaultFailure&, const VaultFailure&) = default;
};

// A value or a VaultFailure.
template <typename T> class [[nodiscard]] VaultResult
{
public:
    VaultResult(T value)
        : m_v(std::in_place_index<0>, std::move(value))
    {
    }
    VaultResult(VaultFailure failure)
        : m_v(std::in_place_index<1>, std::move(failure))
    {
    }
    VaultResult(VaultError error)
        : m_v(std::in_place_index<1>, VaultFailure::of(error))
    {
    }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_v); }
    T& value() & { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    const VaultFailure& failure() const { return std::get<1>(m_v); }

private:
    std::variant<T, VaultFailure> m_v;
};

template <> class [[nodiscard]] VaultResult<void>
{
public:
    VaultResult() = default;
    VaultResult(VaultFailure failure)
        : m_failure(std::move(failure))
    {
    }
    VaultResult(VaultError error)
        : m_failure(VaultFailure::of(error))
    {
    }

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    const VaultFailure& failure() const { return *m_failure; }

private:
    std::optional<VaultFailure> m_failure;
};
