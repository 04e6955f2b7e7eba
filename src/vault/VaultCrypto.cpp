// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultCrypto.h"

#include <climits>
#include <cstring>
#include <memory>

#include <openssl/err.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The library's reason for the latest failure, with the step that failed.
// The error queue is emptied so that the next operation starts clean.
VaultFailure libraryFailure(const char* step)
{
    QString detail = QString::fromLatin1(step);
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char text[256] = {};
        ERR_error_string_n(code, text, sizeof text);
        detail += QLatin1String(": ") + QString::fromLatin1(text);
    }
    ERR_clear_error();
    return VaultFailure::platform(detail);
}

bool fitsInt(qsizetype n)
{
    return n >= 0 && n <= INT_MAX;
}

} // namespace

std::optional<SecretBytes> VaultCrypto::randomBytes(std::size_t count)
{
    SecretBytes out(count);
    if (count > std::size_t(INT_MAX))
        return std::nullopt;
    if (count && RAND_bytes(out.data(), int(count)) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

std::optional<SecretBytes> VaultCrypto::hkdfSha256(const SecretBytes& secret, QByteArrayView salt, QByteArrayView info,
                                                   std::size_t length)
{
    if (secret.isEmpty() || length == 0 || length > 255 * 32)
        return std::nullopt;
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!ctx) {
        ERR_clear_error();
        return std::nullopt;
    }
    char digest[] = "SHA256";
    // The library takes non-const pointers but only reads through them. An
    // empty salt or info is left out (it refuses empty octet strings); for
    // the salt that is the same as the RFC's string of zeros.
    OSSL_PARAM params[5];
    std::size_t n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(secret.data()), secret.size());
    if (!salt.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                                        std::size_t(salt.size()));
    if (!info.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                                        std::size_t(info.size()));
    params[n] = OSSL_PARAM_construct_end();
    SecretBytes out(length);
    const bool ok = EVP_KDF_derive(ctx, out.data(), length, params) == 1;
    EVP_KDF_CTX_free(ctx);
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

std::optional<SecretBytes> VaultCrypto::pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, unsigned iterations,
                                                     std::size_t length)
{
    if (iterations == 0 || iterations > unsigned(INT_MAX) || !fitsInt(password.size()) || !fitsInt(salt.size())
        || length == 0 || length > std::size_t(INT_MAX))
        return std::nullopt;
    SecretBytes out(length);
    static const char empty = 0;
    const char* pass = password.isEmpty() ? &empty : password.data();
    const int rc = PKCS5_PBKDF2_HMAC(pass, int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                                     int(salt.size()), int(iterations), EVP_sha256(), int(length), out.data());
    if (rc != 1) {
        ERR_clear_error();
        return std::nullopt; // `out` wipes itself
    }
    return out;
}

Result<QByteArray, VaultFailure> VaultCrypto::seal(const SecretBytes& key, QByteArrayView plaintext, QByteArrayView aad)
{
    if (key.size() != keySize || !fitsInt(plaintext.size()) || !fitsInt(aad.size()))
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: invalid key or input size"));
    const auto nonce = randomBytes(nonceSize);
    if (!nonce)
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: no random nonce"));

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return libraryFailure("EVP_CIPHER_CTX_new");
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce->data()) != 1)
        return libraryFailure("AES-256-GCM init");

    QByteArray box(qsizetype(nonceSize) + plaintext.size() + qsizetype(tagSize), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    std::memcpy(out, nonce->data(), nonceSize);
    int len = 0;
    if (!aad.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                             int(aad.size()))
               != 1)
        return libraryFailure("AES-256-GCM aad");
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), out + nonceSize, &len,
                              reinterpret_cast<const unsigned char*>(plaintext.data()), int(plaintext.size()))
            != 1)
            return libraryFailure("AES-256-GCM encrypt");
        written = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), out + nonceSize + written, &len) != 1)
        return libraryFailure("AES-256-GCM final");
    written += len;
    if (written != int(plaintext.size()))
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: unexpected ciphertext length"));
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), out + nonceSize + written) != 1)
        return libraryFailure("AES-256-GCM tag");
    return box;
}

Result<SecretBytes, VaultFailure> VaultCrypto::open(const SecretBytes& key, QByteArrayView box, QByteArrayView aad)
{
    if (key.size() != keySize || !fitsInt(aad.size()) || !fitsInt(box.size()))
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: invalid key or input size"));
    if (box.size() < qsizetype(boxOverhead))
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: box too short"));
    const auto* in = reinterpret_cast<const unsigned char*>(box.data());
    const int cipherLength = int(box.size() - qsizetype(boxOverhead));

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return libraryFailure("EVP_CIPHER_CTX_new");
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), in) != 1)
        return libraryFailure("AES-256-GCM init");
    int len = 0;
    if (!aad.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                             int(aad.size()))
               != 1)
        return libraryFailure("AES-256-GCM aad");
    SecretBytes plain{static_cast<std::size_t>(cipherLength)};
    int written = 0;
    if (cipherLength > 0) {
        if (EVP_DecryptUpdate(ctx.get(), plain.data(), &len, in + nonceSize, cipherLength) != 1)
            return libraryFailure("AES-256-GCM decrypt");
        written = len;
    }
    // The tag is set before the final call, which checks it; on a mismatch
    // the decrypted bytes are wiped with `plain` and never handed out.
    unsigned char tag[tagSize];
    std::memcpy(tag, in + nonceSize + cipherLength, tagSize);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag) != 1)
        return libraryFailure("AES-256-GCM tag");
    unsigned char scratch[16];
    if (EVP_DecryptFinal_ex(ctx.get(), cipherLength > 0 ? plain.data() + written : scratch, &len) != 1) {
        ERR_clear_error();
        return VaultFailure::platform(QStringLiteral("AES-256-GCM: authentication failed"));
    }
    return plain;
}
