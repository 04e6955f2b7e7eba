// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ClaudeSettings.h"

#include <cmath>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/FileIO.h"
#include "catalogue/Paths.h"

namespace {

constexpr char periodKey[] = "cleanupPeriodDays";
constexpr double foreverAbove = 3649;
constexpr int foreverDays = 36500;

QString settingsFile()
{
    return Paths::claudeDir() + QLatin1String("/settings.json");
}

} // namespace

bool ClaudeSettings::keepsForever()
{
    const auto bytes = FileIO::readAll(settingsFile());
    if (!bytes)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject() || doc.object().isEmpty())
        return false;
    const QJsonValue v = doc.object().value(QLatin1String(periodKey));
    if (!v.isDouble())
        return false;
    const double days = v.toDouble();
    return std::isfinite(days) && std::floor(days) == days && days > foreverAbove;
}

bool ClaudeSettings::keepForever()
{
    // A settings file kept elsewhere and linked into place (as dotfile
    // managers do) is rewritten where it lives, so the link survives.
    const QString file = settingsFile();
    QString path = file;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        path = info.canonicalFilePath();

    QJsonObject settings;
    FileIO::SaveOptions options;
    options.makeParents = false; // no settings folder, no Claude Code to keep settings for
    const auto bytes = FileIO::readAll(path);
    // A file that exists but cannot be read would be replaced by one holding
    // a single key: leave it alone. Only a missing file starts empty.
    if (!bytes && QFileInfo(path).exists())
        return false;
    if (bytes) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        settings = doc.object();
        options.permissions = QFileInfo(path).permissions();
        // The copy beside the file; failing to make it does not stop the change.
        (void)FileIO::saveAtomically(file + QLatin1String(".bak-quorvantel"), *bytes, options);
    }
    settings.insert(QLatin1String(periodKey), foreverDays);
    // Qt's JSON writer sorts the keys and leaves "/" unescaped.
    const QByteArray text = QJsonDocument(settings).toJson(QJsonDocument::Indented);
    return FileIO::saveAtomically(path, text, options).ok();
}
