// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/Settings.h"
#include "vault/VaultConsent.h"
#include "Sandbox.h"

namespace {

// Checks the list of consent notices and the record that accepting them leaves in the settings.
// Accepting writes a version and a date through a Settings object, and both are then read back
// through that object, through a second one on the same path, and from the raw JSON. The tests
// share one path inside the sandbox and expect no record there at the start. The last test uses a
// path that cannot be written, to show that the record still holds in memory.
QString storePath()
{
    return Sandbox::current().config() + QStringLiteral("/Quorvantel AI/settings.json");
}

// Has milliseconds other than zero, so a store that cut the time to whole seconds would fail the
// comparisons.
const QDateTime kMoment = QDateTime::fromString(QStringLiteral("2026-12-18T21:04:05.678Z"), Qt::ISODateWithMs);

} // namespace

TEST(VaultConsent, TheSixNoticesInOrder)
{
    const QList<VaultConsent::Point> points = VaultConsent::points();
    QStringList symbols;
    for (const VaultConsent::Point& p : points)
        symbols.append(p.symbol);
    // Comparing the whole list checks the order as well as the names.
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("key.slash"), QStringLiteral("checkmark.shield"),
                                    QStringLiteral("ladybug"), QStringLiteral("rectangle.dashed.badge.record"),
                                    QStringLiteral("creditcard"), QStringLiteral("externaldrive")}));
    // Stops the test here if the count is wrong, because the lines below index up to 5.
    ASSERT_EQ(points.size(), 6);
    EXPECT_EQ(points[0].title, QStringLiteral("Tu contraseña maestra no se puede recuperar"));
    EXPECT_EQ(points[4].title, QStringLiteral("Tarjetas"));
    EXPECT_EQ(points[4].text, QStringLiteral("Te recomendamos no guardar el código de seguridad ni el PIN."));
    EXPECT_EQ(points[5].title, QStringLiteral("La copia de seguridad depende de ti"));
    for (const VaultConsent::Point& p : points)
        EXPECT_FALSE(p.text.isEmpty()) << p.symbol.toStdString();
}

TEST(VaultConsent, AcceptingIsRecordedInTheSettingsFile)
{
    {
        Settings fresh(storePath());
        // Version 0 together with no date means that nothing has been accepted yet.
        EXPECT_EQ(VaultConsent::version(fresh), 0);
        EXPECT_EQ(VaultConsent::date(fresh), std::nullopt);
        EXPECT_TRUE(VaultConsent::accept(fresh, kMoment));
        EXPECT_EQ(VaultConsent::version(fresh), 1);
        EXPECT_EQ(VaultConsent::date(fresh), kMoment);
    }
    // Another process reading the same file finds the record.
    Settings later(storePath());
    EXPECT_EQ(VaultConsent::version(later), 1);
    EXPECT_EQ(VaultConsent::date(later), kMoment);

    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.value(QStringLiteral("vaultConsentVersion")).toInteger(), 1);
    // The date is kept as an object with the key "$date" and not as a plain string, which lets the
    // reader tell a real date from text that looks like one.
    EXPECT_EQ(stored.value(QStringLiteral("vaultConsentDate")).toObject().value(QStringLiteral("$date")).toString(),
              QStringLiteral("2026-12-18T21:04:05.678Z"));

    // Accepting again moves only the date.
    const QDateTime again = kMoment.addDays(3);
    EXPECT_TRUE(VaultConsent::accept(later, again));
    // The version names what was accepted and does not count acceptances, so it stays at 1.
    EXPECT_EQ(VaultConsent::version(later), 1);
    EXPECT_EQ(VaultConsent::date(later), again);
}

TEST(VaultConsent, AcceptTakesTheCurrentTimeByDefault)
{
    Settings settings(storePath());
    // One millisecond of slack on each side allows for a time that is cut or rounded to whole
    // milliseconds when stored.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    EXPECT_TRUE(VaultConsent::accept(settings));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    const std::optional<QDateTime> when = VaultConsent::date(settings);
    ASSERT_TRUE(when.has_value());
    EXPECT_LE(before, *when);
    EXPECT_LE(*when, after);
}

TEST(VaultConsent, ADateOfAnotherTypeGivesNothing)
{
    Settings settings(storePath());
    // A string in date form, a number, a boolean and a map without "$date" are each a valid
    // setting value but not a date, so none may be converted into one.
    for (const QVariant& value : {QVariant(QStringLiteral("2026-12-18T21:04:05Z")), QVariant(qint64(1766091845)),
                                  QVariant(true), QVariant(QVariantMap{{QStringLiteral("fecha"), 1}})}) {
        EXPECT_TRUE(settings.setStored(SettingKey::vaultConsentDate, value));
        EXPECT_EQ(VaultConsent::date(settings), std::nullopt) << value.toString().toStdString();
        // The second look goes through a new Settings object, so the value is refused after a trip
        // through the file too.
        EXPECT_EQ(VaultConsent::date(Settings(storePath())), std::nullopt) << value.toString().toStdString();
    }
}

TEST(VaultConsent, AStoreThatCannotBeWrittenStillCountsForTheRun)
{
    // The settings file's folder is a file, so nothing can be written.
    const QString blocked = Sandbox::current().root() + QStringLiteral("/bloqueado");
    ASSERT_TRUE(writeFile(blocked, "no soy una carpeta"));
    Settings settings(blocked + QStringLiteral("/settings.json"));
    // False reports that the record was not saved, yet the acceptance itself took effect.
    EXPECT_FALSE(VaultConsent::accept(settings, kMoment));
    // Read from the same object, which holds the values in memory. A new one on this path would
    // have no file to read them from.
    EXPECT_EQ(VaultConsent::version(settings), 1);
    EXPECT_EQ(VaultConsent::date(settings), kMoment);
}
