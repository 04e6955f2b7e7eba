// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

class Settings;

// The notices the user accepts before the vault is first used, and the
// record of that acceptance in the settings store: vaultConsentVersion (1
// once accepted, absent before) and vaultConsentDate (when). The vault
// never removes the record; accepting again only moves the date.
namespace VaultConsent {

// One notice: the name of its icon, its title and its text.
struct Point
{
    QString symbol;
    QString title;
    QString text;

    friend bool operator==(const Point&, const Point&) = default;
};

// The six notices in the order they are shown, built on every call in the
// current language (the icon names are not translated).
QList<Point> points();

// Records the acceptance at `now`. Returns whether the store was written;
// the values count for this run either way.
[[nodiscard]] bool accept(Settings& settings, const QDateTime& now = QDateTime::currentDateTime());

// The version accepted: 0 before any acceptance.
int version(const Settings& settings);

// When the notices were accepted: the value under vaultConsentDate when it
// is a date, else nothing.
std::optional<QDateTime> date(const Settings& settings);

} // namespace VaultConsent
