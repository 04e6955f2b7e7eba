// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <QString>

// A short Spanish text saying why something failed, the error of services
// whose caller shows it as it stands.
struct Error
{
    QString message;
    friend bool operator==(const Error&, const Error&) = default;
};

// A value or an error of type E. C++20 has no std::expected; this is the
// small subset the project needs. With the default E, error() gives the
// message text; failure() gives the error record of any E.
template <typename T, typename E = Error>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_v(std::in_place_index<1>, std::move(error)) {}
    // An error code the error type is made from is an error too.
    template <typename Code>
    requires(std::is_enum_v<Code>&& std::constructible_from<E, Code> && !std::constructible_from<T, Code>)
        Result(Code code)
        : m_v(std::in_place_index<1>, E(code))
    {
    }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_v); }
    T& value() & { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const E& failure() const { return std::get<1>(m_v); }
    const QString& error() const requires std::same_as<E, Error> { return failure().message; }

private:
    std::variant<T, E> m_v;
};

template <typename E>
class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}
    template <typename Code>
    requires(std::is_enum_v<Code>&& std::constructible_from<E, Code>) Result(Code code) : m_error(E(code)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const E& failure() const { return *m_error; }
    const QString& error() const requires std::same_as<E, Error> { return m_error->message; }

private:
    std::optional<E> m_error;
};
