// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateRelease.h"

#include <QRegularExpression>

namespace {
const QLatin1String kVersion("version");
const QLatin1String kPage("page");
const QLatin1String kNotes("notes");
} // namespace

std::optional<UpdateRelease> updateReleaseFromJson(const QJsonObject& o)
{
    static const QRegularExpression versionPattern(QStringLiteral("\\A[0-9]{1,9}(\\.[0-9]{1,9}){0,3}\\z"));
    const QJsonValue version = o.value(kVersion);
    if (!version.isString() || !versionPattern.match(version.toString()).hasMatch())
        return std::nullopt;
    UpdateRelease r;
    r.version = version.toString();
    const QUrl page(o.value(kPage).toString(), QUrl::StrictMode);
    if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
        r.page = page;
    r.notes = o.value(kNotes).toString();
    return r;
}

QJsonObject updateReleaseToJson(const UpdateRelease& release)
{
    QJsonObject o;
    o.insert(kVersion, release.version);
    if (release.page)
        o.insert(kPage, release.page->toString());
    if (!release.notes.isEmpty())
        o.insert(kNotes, release.notes);
    return o;
}
