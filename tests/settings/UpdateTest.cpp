// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "LoopbackHttp.h"
#include "Sandbox.h"
#include "SigningKey.h"
#include "settings/AppUpdater.h"
#include "settings/BuildSettings.h"
#include "settings/UpdateFeed.h"

namespace {

QJsonObject release(const QString& version)
{
    QJsonObject o;
    o.insert(QLatin1String("version"), version);
    o.insert(QLatin1String("page"), QStringLiteral("https://quorvantel.dev/descargas/%1").arg(version));
    o.insert(QLatin1String("notes"), QStringLiteral("Arreglos <b>varios</b>"));
    return o;
}

QString choicesPath()
{
    return Sandbox::current().config() + QLatin1String("/Quorvantel AI/updates.json");
}

class UpdateCheck : public ::testing::Test
{
protected:
    std::unique_ptr<AppUpdater> makeUpdater(const QByteArray& key)
    {
        AppUpdater::Config c;
        c.feedUrl = server.url(QStringLiteral("/feed.json"));
        c.publicKey = key;
        c.choicesPath = choicesPath();
        c.runningVersion = QStringLiteral("0.1.0");
        auto u = std::make_unique<AppUpdater>(c);
        EXPECT_TRUE(waitFor([&u] { return u->canCheck(); }));
        return u;
    }

    // Runs one user check and gives its result.
    UpdateCheckResult check(AppUpdater& u)
    {
        QSignalSpy finished(&u, &AppUpdater::checkFinished);
        u.checkForUpdates();
        EXPECT_FALSE(u.canCheck()); // busy while the check runs
        EXPECT_TRUE(waitFor([&finished] { return finished.size() == 1; }, 30000));
        EXPECT_TRUE(u.canCheck());
        return finished.isEmpty() ? UpdateCheckResult{} : finished.first().first().value<UpdateCheckResult>();
    }

    LoopbackHttp server;
    SigningKey key;
};

} // namespace

TEST(AppUpdater, TheBuildWithoutAFeedIsNotConfigured)
{
    if (!BuildSettings::updateFeedUrl().isEmpty())
        GTEST_SKIP() << "this build is configured with an update feed";
    AppUpdater& u = AppUpdater::shared();
    EXPECT_FALSE(u.configured());
    QSignalSpy canCheck(&u, &AppUpdater::canCheckChanged);
    QSignalSpy finished(&u, &AppUpdater::checkFinished);
    u.checkForUpdates();
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(u.canCheck());
    EXPECT_TRUE(canCheck.isEmpty());
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(u.automaticallyDownloadsUpdates());
}

TEST(AppUpdater, ConfiguredNeedsAUsableAddressAndTheKey)
{
    const QByteArray key(32, 'k');
    struct Row
    {
        QString feed;
        QByteArray key;
        bool configured;
    };
    const Row rows[] = {
        {QString(), key, false},
        {QStringLiteral("https://quorvantel.dev/actualizaciones.json"), key, true},
        {QStringLiteral("https://quorvantel.dev/actualizaciones.json"), QByteArray(), false},
        {QStringLiteral("https://quorvantel.dev/actualizaciones.json"), QByteArray(31, 'k'), false},
        {QStringLiteral("http://quorvantel.dev/actualizaciones.json"), key, false},
        {QStringLiteral("http://127.0.0.1:8080/feed.json"), key, true},
        {QStringLiteral("file:///tmp/feed.json"), key, false},
        {QStringLiteral("no es una dirección"), key, false},
    };
    for (const Row& r : rows) {
        AppUpdater::Config c;
        c.feedUrl = r.feed;
        c.publicKey = r.key;
        c.choicesPath = choicesPath();
        AppUpdater u(c);
        EXPECT_EQ(u.configured(), r.configured) << r.feed.toStdString();
        EXPECT_FALSE(u.canCheck()); // false until the first value arrives
        waitFor([] { return false; }, 20);
        EXPECT_EQ(u.canCheck(), r.configured) << r.feed.toStdString();
    }
}

TEST_F(UpdateCheck, ALaterSignedReleaseIsReportedAndNothingElseFetched)
{
    server.setReply(200, key.feed(release(QStringLiteral("0.2.0"))));
    auto u = makeUpdater(key.publicKey());
    const UpdateCheckResult r = check(*u);
    EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::available);
    EXPECT_TRUE(r.userInitiated);
    ASSERT_TRUE(r.release);
    EXPECT_EQ(r.release->version, QStringLiteral("0.2.0"));
    EXPECT_EQ(r.release->page, QUrl(QStringLiteral("https://quorvantel.dev/descargas/0.2.0")));
    EXPECT_EQ(r.release->notes, QStringLiteral("Arreglos <b>varios</b>"));
    EXPECT_EQ(r.message, QStringLiteral("Hay una versión nueva: 0.2.0 (tienes la 0.1.0)."));
    EXPECT_EQ(u->lastResult(), r);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().path, "/feed.json");
}

TEST_F(UpdateCheck, TheSameOrAnOlderReleaseIsUpToDate)
{
    auto u = makeUpdater(key.publicKey());
    for (const QString& v : {QStringLiteral("0.1.0"), QStringLiteral("0.1"), QStringLiteral("0.0.9")}) {
        server.setReply(200, key.feed(release(v)));
        const UpdateCheckResult r = check(*u);
        EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::upToDate) << v.toStdString();
        EXPECT_EQ(r.message, QStringLiteral("Ya tienes la última versión (0.1.0)."));
    }
}

TEST_F(UpdateCheck, FeedsThatCannotBeTrustedOrReadAreNotUsed)
{
    const QString badSignature =
        QStringLiteral("La información de actualizaciones no tiene una firma válida y no se ha usado.");
    const QString unreadable = QStringLiteral("La información de actualizaciones no se pudo leer.");
    const QString network =
        QStringLiteral("No se pudo buscar actualizaciones. Revisa tu conexión a internet e inténtalo de nuevo.");
    const QByteArray payload = QJsonDocument(release(QStringLiteral("9.0.0"))).toJson(QJsonDocument::Compact);
    QByteArray tampered = payload;
    tampered.replace("9.0.0", "9.9.9");
    SigningKey other;
    QJsonObject noVersion = release(QStringLiteral("1.0.0"));
    noVersion.insert(QLatin1String("version"), QStringLiteral("1.0.0-beta; rm -rf"));
    struct Row
    {
        const char* what;
        int status;
        QByteArray body;
        QString message;
    };
    const Row rows[] = {
        {"payload changed after signing", 200, SigningKey::document(tampered, key.sign(payload)), badSignature},
        {"signed with another key", 200, other.feed(release(QStringLiteral("9.0.0"))), badSignature},
        {"no signature", 200, SigningKey::document(payload, {}), badSignature},
        {"not JSON", 200, "<html></html>", unreadable},
        {"signature not base64", 200, R"({"payload":"e30=","signature":"***"})", unreadable},
        {"signed, but no version number", 200, key.feed(noVersion), unreadable},
        {"not found", 404, key.feed(release(QStringLiteral("9.0.0"))), network},
        {"server error", 500, {}, network},
    };
    auto u = makeUpdater(key.publicKey());
    for (const Row& r : rows) {
        server.setReply(r.status, r.body);
        const UpdateCheckResult result = check(*u);
        EXPECT_EQ(result.outcome, UpdateCheckResult::Outcome::failed) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        EXPECT_FALSE(result.release) << r.what;
    }
    server.setMode(LoopbackHttp::Mode::closeAtOnce);
    EXPECT_EQ(check(*u).message, network);
}

TEST_F(UpdateCheck, AutomaticChecksAreAChoiceKeptAcrossRunsAndRunByThemselves)
{
    server.setReply(200, key.feed(release(QStringLiteral("0.3.0"))));
    AppUpdater::Config c;
    c.feedUrl = server.url(QStringLiteral("/feed.json"));
    c.publicKey = key.publicKey();
    c.choicesPath = choicesPath();
    c.runningVersion = QStringLiteral("0.1.0");
    c.firstAutomaticCheckMs = 50;
    {
        AppUpdater u(c);
        EXPECT_FALSE(u.automaticallyChecksForUpdates());
        QSignalSpy choices(&u, &AppUpdater::choicesChanged);
        u.setAutomaticallyDownloadsUpdates(true);
        EXPECT_FALSE(u.automaticallyDownloadsUpdates()); // nothing is ever installed
        waitFor([] { return false; }, 200);
        EXPECT_TRUE(server.requests().isEmpty()); // off: no check by itself
        u.setAutomaticallyChecksForUpdates(true);
        EXPECT_EQ(choices.size(), 1);
        EXPECT_TRUE(QFile::exists(choicesPath()));
    }
    AppUpdater again(c);
    EXPECT_TRUE(again.automaticallyChecksForUpdates());
    QSignalSpy finished(&again, &AppUpdater::checkFinished);
    ASSERT_TRUE(waitFor([&finished] { return finished.size() == 1; }, 30000));
    const auto r = finished.first().first().value<UpdateCheckResult>();
    EXPECT_FALSE(r.userInitiated);
    EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::available);
    again.setAutomaticallyChecksForUpdates(false);
    AppUpdater third(c);
    EXPECT_FALSE(third.automaticallyChecksForUpdates());
}

TEST(UpdateFeed, VersionComparison)
{
    struct Row
    {
        const char* candidate;
        const char* running;
        bool newer;
    };
    const Row rows[] = {
        {"0.2.0", "0.1.0", true},  {"0.10.0", "0.9.0", true}, {"1.0", "0.9.9", true},
        {"0.1.0", "0.1.0", false}, {"0.1", "0.1.0", false},   {"0.0.9", "0.1.0", false},
        {"1.0.0", "?", true},      {"abc", "0.1.0", false},   {"1.0.0x", "0.1.0", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(UpdateFeed::isNewer(QString::fromLatin1(r.candidate), QString::fromLatin1(r.running)), r.newer)
            << r.candidate << " vs " << r.running;
}
