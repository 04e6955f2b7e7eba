// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// The fingerprint service (fprintd, net.reactivated.Fprint) on the system
// bus: its default reader, the fingers this user enrolled on it, and one
// verification of any of them. Blocking; usable on any thread, one object
// per thread. The reader is claimed only for a verification and always
// released again, also when the wait ends by a cancel, a time-out or the
// service going away.
class VaultFingerprintReader
{
public:
    // The service on the bus at `busAddress`; empty: the system bus.
    explicit VaultFingerprintReader(const QString& busAddress = {});
    ~VaultFingerprintReader();
    VaultFingerprintReader(const VaultFingerprintReader&) = delete;
    VaultFingerprintReader& operator=(const VaultFingerprintReader&) = delete;

    // The object path of the default reader; none without a reader or when
    // the service does not answer.
    std::optional<QString> defaultDevice();
    // The sorted names of the fingers this user enrolled on the default
    // reader (empty when none); none without a reader.
    std::optional<QStringList> enrolledFingers();

    enum class Outcome { match, noMatch, cancelled, timedOut, gone, failed };
    // Claims the default reader, starts a verification of any enrolled
    // finger and waits up to `timeoutMs` for its result; `stop` is asked
    // every few milliseconds and ends the wait as cancelled when it turns
    // true. `started` runs once the reader is listening (to show the
    // prompt). The verification is stopped and the reader released before
    // this returns.
    Outcome verify(int timeoutMs, const std::function<bool()>& stop, const std::function<void()>& started = {});

    static constexpr const char* service = "net.reactivated.Fprint";

private:
    QString m_privateName; // set when this object opened its own connection (before m_bus)
    QDBusConnection m_bus;
};
