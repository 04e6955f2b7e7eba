// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/BuildSettings.h"

#ifndef QV_WEBSITE_URL
#define QV_WEBSITE_URL "https://quorvantel.dev"
#endif
#ifndef QV_CONTACT_EMAIL
#define QV_CONTACT_EMAIL "hola@quorvantel.dev"
#endif
#ifndef QV_FEEDBACK_BASE_URL
#define QV_FEEDBACK_BASE_URL "https://api.quorvantel.dev"
#endif
#ifndef QV_UPDATE_FEED_URL
#define QV_UPDATE_FEED_URL ""
#endif
#ifndef QV_UPDATE_FEED_KEY
#define QV_UPDATE_FEED_KEY ""
#endif

QUrl BuildSettings::website()
{
    return QUrl(QStringLiteral(QV_WEBSITE_URL), QUrl::StrictMode);
}

std::optional<QUrl> BuildSettings::privacyPage()
{
    QUrl url = website();
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setPath(QStringLiteral("/privacidad"));
    return url;
}

QString BuildSettings::contactEmail()
{
    return QStringLiteral(QV_CONTACT_EMAIL);
}

QUrl BuildSettings::feedbackEndpoint()
{
    QUrl url(QStringLiteral(QV_FEEDBACK_BASE_URL), QUrl::StrictMode);
    url.setPath(QStringLiteral("/v1/feedback"));
    return url;
}

QString BuildSettings::updateFeedUrl()
{
    return QStringLiteral(QV_UPDATE_FEED_URL);
}

QByteArray BuildSettings::updateFeedKey()
{
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArrayLiteral(QV_UPDATE_FEED_KEY), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}
