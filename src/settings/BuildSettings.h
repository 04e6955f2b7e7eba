// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

// The maker's addresses that this build names, fixed when the program is
// configured (CMake cache variables QV_WEBSITE_URL, QV_CONTACT_EMAIL,
// QV_FEEDBACK_BASE_URL, QV_UPDATE_FEED_URL, QV_UPDATE_FEED_KEY). None of them
// is a secret: the update key is the public half of the key that signs the
// update feed.
namespace BuildSettings {

// The product web site, e.g. "https://quorvantel.dev".
QUrl website();
// The privacy page: the web site with the path "/privacidad"; nullopt when
// the configured site does not give a valid address.
std::optional<QUrl> privacyPage();
// The maker's contact e-mail address.
QString contactEmail();
// The built-in feedback endpoint: the configured HTTPS base with the path
// "/v1/feedback".
QUrl feedbackEndpoint();
// The update feed address; empty when this build carries none.
QString updateFeedUrl();
// The raw 32-byte Ed25519 public key that signs the update feed, decoded
// from its base64 build setting; empty when none is configured.
QByteArray updateFeedKey();

} // namespace BuildSettings
