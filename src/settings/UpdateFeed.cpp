// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateFeed.h"

#include <memory>

#include <openssl/evp.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

#include "base/L10n.h"

namespace {

QString unreadable()
{
    return tr_("La información de actualizaciones no se pudo leer.");
}

std::optional<QByteArray> base64Member(const QJsonObject& o, QLatin1String name)
{
    const QJsonValue v = o.value(name);
    if (!v.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

bool UpdateFeed::verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
           == 1;
}

Result<UpdateRelease> UpdateFeed::read(const QByteArray& document, const QByteArray& publicKey)
{
    if (document.size() > maxDocumentBytes)
        return Error{unreadable()};
    const QJsonDocument doc = QJsonDocument::fromJson(document);
    if (!doc.isObject())
        return Error{unreadable()};
    const std::optional<QByteArray> payload = base64Member(doc.object(), QLatin1String("payload"));
    const std::optional<QByteArray> signature = base64Member(doc.object(), QLatin1String("signature"));
    if (!payload || !signature)
        return Error{unreadable()};
    // The signature is checked before a byte of the payload is interpreted.
    if (!verify(*payload, *signature, publicKey))
        return Error{tr_("La información de actualizaciones no tiene una firma válida y no se ha usado.")};
    const QJsonDocument release = QJsonDocument::fromJson(*payload);
    if (!release.isObject())
        return Error{unreadable()};
    std::optional<UpdateRelease> r = updateReleaseFromJson(release.object());
    if (!r)
        return Error{unreadable()};
    return *r;
}

bool UpdateFeed::isNewer(const QString& candidate, const QString& running)
{
    qsizetype suffix = 0;
    const QVersionNumber c = QVersionNumber::fromString(candidate, &suffix);
    if (c.isNull() || suffix != candidate.size())
        return false;
    const QVersionNumber r = QVersionNumber::fromString(running, &suffix);
    if (r.isNull())
        return true;
    return QVersionNumber::compare(c.normalized(), r.normalized()) > 0;
}
