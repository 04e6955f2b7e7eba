// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/Digests.h"

#include <openssl/evp.h>

namespace {

const EVP_MD* method(Digests::Algorithm algorithm)
{
    switch (algorithm) {
    case Digests::Algorithm::md5:
        return EVP_md5();
    case Digests::Algorithm::sha1:
        return EVP_sha1();
    case Digests::Algorithm::sha256:
        return EVP_sha256();
    case Digests::Algorithm::sha384:
        return EVP_sha384();
    case Digests::Algorithm::sha512:
        return EVP_sha512();
    }
    return EVP_sha256();
}

} // namespace

const QList<Digests::Algorithm>& Digests::all()
{
    static const QList<Algorithm> list = {Algorithm::md5, Algorithm::sha1, Algorithm::sha256, Algorithm::sha384,
                                          Algorithm::sha512};
    return list;
}

QString Digests::name(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::md5:
        return QStringLiteral("MD5");
    case Algorithm::sha1:
        return QStringLiteral("SHA-1");
    case Algorithm::sha256:
        return QStringLiteral("SHA-256");
    case Algorithm::sha384:
        return QStringLiteral("SHA-384");
    case Algorithm::sha512:
        return QStringLiteral("SHA-512");
    }
    return {};
}

QByteArray Digests::digest(Algorithm algorithm, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest is one-shot and needs no context; MD5 and SHA-1 are in the
    // default provider of OpenSSL 3 for plain hashing.
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &length, method(algorithm), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

QString Digests::hex(Algorithm algorithm, const QByteArray& data)
{
    return QString::fromLatin1(digest(algorithm, data).toHex());
}

QList<DigestRow> Digests::rows(const QString& input, bool upper)
{
    const QByteArray bytes = input.toUtf8();
    QList<DigestRow> out;
    for (Algorithm a : all()) {
        const QString value = hex(a, bytes);
        out.append({name(a), upper ? value.toUpper() : value});
    }
    return out;
}
