// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultKeyring.h"

// GLib's headers use `signals` as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = {
        "org.quorvantel.VaultQuickUnlock",
        SECRET_SCHEMA_NONE,
        {{"key-id", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &s;
}

VaultFailure failureOf(const char* step, GError* error)
{
    QString detail = QString::fromLatin1(step);
    if (error) {
        detail += QLatin1String(": ") + QString::fromUtf8(error->message);
        g_error_free(error);
    }
    return VaultFailure::platform(detail);
}

QByteArray attribute(const QByteArray& keyId)
{
    return keyId.toHex();
}

} // namespace

Result<void, VaultFailure> VaultKeyring::store(const QString& collection, const QByteArray& keyId,
                                               const SecretBytes& secret)
{
    // libsecret copies the bytes into its own non-swappable memory, which
    // it wipes when the value goes.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()), gssize(secret.size()),
                                          "application/octet-stream");
    const QByteArray id = attribute(keyId);
    const QByteArray where = collection.toUtf8();
    GError* error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), where.isEmpty() ? nullptr : where.constData(),
                                                          "Quorvantel AI: desbloqueo de la bóveda", value, nullptr,
                                                          &error, "key-id", id.constData(), nullptr);
    secret_value_unref(value);
    if (!ok)
        return failureOf("keyring store", error);
    return {};
}

Result<std::optional<SecretBytes>, VaultFailure> VaultKeyring::lookup(const QByteArray& keyId)
{
    const QByteArray id = attribute(keyId);
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(schema(), nullptr, &error, "key-id", id.constData(), nullptr);
    if (error) {
        if (value)
            secret_value_unref(value);
        return failureOf("keyring lookup", error);
    }
    if (!value)
        return std::optional<SecretBytes>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    SecretBytes secret(QByteArrayView(bytes, qsizetype(length)));
    secret_value_unref(value);
    return std::optional<SecretBytes>(std::move(secret));
}

bool VaultKeyring::remove(const QByteArray& keyId)
{
    const QByteArray id = attribute(keyId);
    GError* error = nullptr;
    (void)secret_password_clear_sync(schema(), nullptr, &error, "key-id", id.constData(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return true;
}

bool VaultKeyring::answers()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QString service = QStringLiteral("org.freedesktop.secrets");
    if (names->isServiceRegistered(service).value())
        return true;
    return names->activatableServiceNames().value().contains(service);
}
