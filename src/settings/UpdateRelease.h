// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QUrl>

// One release as the signed update feed announces it. The program never
// downloads or runs it: it only tells the user that it exists and where its
// page is.
struct UpdateRelease
{
    QString version;          // "0.2.0"
    std::optional<QUrl> page; // an https page about the release; absent when none or not https
    QString notes;            // plain text, may be empty

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// {"version": "0.2.0", "page": "https://…", "notes": "…"}; nullopt when
// "version" is no version number (digits and dots). A "page" that is not an
// https address is left out.
std::optional<UpdateRelease> updateReleaseFromJson(const QJsonObject& o);
QJsonObject updateReleaseToJson(const UpdateRelease& release);
