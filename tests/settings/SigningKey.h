// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// An Ed25519 key pair made for one test, standing in for the maker's.
class SigningKey
{
public:
    SigningKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const
    {
        QByteArray out(32, '\0');
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(out.data()), &len);
        return out;
    }

    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(64, '\0');
        size_t len = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

    // The feed document announcing `release`.
    QByteArray feed(const QJsonObject& release) const
    {
        const QByteArray payload = QJsonDocument(release).toJson(QJsonDocument::Compact);
        return document(payload, sign(payload));
    }

    static QByteArray document(const QByteArray& payload, const QByteArray& signature)
    {
        QJsonObject o;
        o.insert(QLatin1String("payload"), QString::fromLatin1(payload.toBase64()));
        o.insert(QLatin1String("signature"), QString::fromLatin1(signature.toBase64()));
        return QJsonDocument(o).toJson();
    }

private:
    EVP_PKEY* m_key = nullptr;
};
