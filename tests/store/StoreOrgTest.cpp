// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "Sandbox.h"
#include "StoreSupport.h"
#include "catalogue/Paths.h"
#include "store/Store.h"
#include "store/Filter.h"
#include "store/Org.h"
#include "store/OrgFile.h"
#include "store/SessionList.h"

namespace {

Org sample()
{
    Org o;
    o.name = QStringLiteral("Mi sesión");
    o.status = Status::bloqueada;
    o.tags = {QStringLiteral("zeta"), QStringLiteral("alfa")};
    o.notes = QStringLiteral("línea 1\nlínea 2");
    o.nextStep = QStringLiteral("probar");
    o.pinned = true;
    o.statusSet = true;
    return o;
}

const QByteArray kEntry =
    R"({"name":"","status":"pendiente","tags":[],"notes":"","nextStep":"","pinned":false,"statusSet":false})";

} // namespace

TEST(OrgRecords, StatusRawValuesAndLabels)
{
    const QStringList raw{QStringLiteral("pendiente"), QStringLiteral("enCurso"), QStringLiteral("bloqueada"),
                          QStringLiteral("terminada"), QStringLiteral("archivada")};
    const QStringList labels{QStringLiteral("Pendiente"), QStringLiteral("En curso"), QStringLiteral("Bloqueada"),
                             QStringLiteral("Terminada"), QStringLiteral("Archivada")};
    ASSERT_EQ(allStatuses().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(statusRawValue(allStatuses()[i]), raw[i]);
        EXPECT_EQ(statusFromRawValue(raw[i]), allStatuses()[i]);
        EXPECT_EQ(statusLabel(allStatuses()[i]), labels[i]);
    }
    EXPECT_FALSE(statusFromRawValue(QStringLiteral("EnCurso")));
}

TEST(OrgRecords, FiltersCompareCaseAndValue)
{
    EXPECT_EQ(Filter::ofTag(QStringLiteral("a")), Filter::ofTag(QStringLiteral("a")));
    EXPECT_NE(Filter::ofTag(QStringLiteral("a")), Filter::ofProject(QStringLiteral("a")));
    EXPECT_NE(Filter::ofStatus(Status::enCurso), Filter::ofStatus(Status::terminada));
    EXPECT_EQ(Filter::ofFamily(Family::openai), Filter::ofFamily(Family::openai));
    EXPECT_EQ(qHash(Filter::ofTag(QStringLiteral("a"))), qHash(Filter::ofTag(QStringLiteral("a"))));
    EXPECT_EQ(Filter::all(), Filter());
}

TEST(OrgRecords, FileRoundTripsInAnyKeyOrder)
{
    const OrgMap map{{QStringLiteral("s1"), sample()}, {QStringLiteral("s2"), Org()}};
    const auto back = OrgFile::decode(OrgFile::encode(map));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, map);
    const auto shuffled = OrgFile::decode(
        R"({"x":{"statusSet":true,"pinned":true,"nextStep":"n","notes":"","tags":["t"],"status":"terminada","name":"N"}})");
    ASSERT_TRUE(shuffled);
    EXPECT_EQ(shuffled->value(QStringLiteral("x")).status, Status::terminada);
    EXPECT_EQ(shuffled->value(QStringLiteral("x")).tags, QStringList{QStringLiteral("t")});
}

TEST(OrgRecords, FileIsTakenInWholeOrNotAtAll)
{
    QByteArray noStatusSet = kEntry;
    noStatusSet.replace(",\"statusSet\":false", "");
    QByteArray unknownStatus = kEntry;
    unknownStatus.replace("pendiente", "hecha");
    QByteArray pinnedAsText = kEntry;
    pinnedAsText.replace("\"pinned\":false", "\"pinned\":\"no\"");
    const QByteArray cases[] = {
        "{\"ok\":" + kEntry + ",\"bad\":" + noStatusSet + "}",
        "{\"bad\":" + unknownStatus + "}",
        "{\"bad\":" + pinnedAsText + "}",
        "{\"bad\":[]}",
        "[]",
        "{",
    };
    for (const QByteArray& c : cases)
        EXPECT_FALSE(OrgFile::decode(c)) << c.constData();
    EXPECT_TRUE(OrgFile::decode("{\"ok\":" + kEntry + "}"));
    EXPECT_TRUE(OrgFile::decode("{}"));
}

TEST(OrgRecords, DamagedFileIsSetAsideBeforeTheFirstSave)
{
    const QString path = Sandbox::current().support() + QLatin1String("/organizacion.json");
    OrgFile::Loaded missing = OrgFile::load(path);
    EXPECT_TRUE(missing.map.isEmpty());
    EXPECT_FALSE(missing.damaged);

    const QByteArray damaged = "{\"s1\":" + kEntry.left(40);
    ASSERT_TRUE(writeFile(path, damaged));
    OrgFile::Loaded loaded = OrgFile::load(path);
    EXPECT_TRUE(loaded.map.isEmpty());
    ASSERT_TRUE(loaded.damaged);

    const OrgMap map{{QStringLiteral("s9"), sample()}};
    ASSERT_TRUE(OrgFile::save(path, map, loaded.damaged).ok());
    EXPECT_FALSE(loaded.damaged);
    EXPECT_EQ(OrgFile::load(path).map, map);
    const QStringList aside =
        QDir(Sandbox::current().support()).entryList({QStringLiteral("organizacion.json.ilegible-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(Sandbox::current().support() + QLatin1Char('/') + aside.first()), damaged);
    // Later saves just replace the (now good) file.
    ASSERT_TRUE(OrgFile::save(path, {}, loaded.damaged).ok());
    EXPECT_EQ(readFile(path), QByteArray("{}"));
    EXPECT_EQ(QDir(Sandbox::current().support()).entryList({QStringLiteral("organizacion.json*")}).size(), 2);
}

TEST(StoreOrg, AnEditTheDiskRefusesIsTakenBackWithAWarning)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    SessionInfo session;
    session.id = QStringLiteral("s1");
    session.source = Source::claude;
    store.rename(session, QStringLiteral("Primero"));
    ASSERT_EQ(store.orgFor(session.id).name, QStringLiteral("Primero"));
    store.waitForOrgWrites();
    ASSERT_EQ(OrgFile::load(Paths::orgFile()).map.value(session.id).name, QStringLiteral("Primero"));
    // A folder where the file goes: no write can replace it, not even root's.
    ASSERT_TRUE(QFile::remove(Paths::orgFile()));
    ASSERT_TRUE(QDir().mkpath(Paths::orgFile()));

    // A plain edit is refused at once and never announced.
    QSignalSpy changed(&store, &Store::orgChanged);
    Org pinned = store.orgFor(session.id);
    pinned.pinned = true;
    store.setOrg(session.id, pinned);
    EXPECT_FALSE(store.orgFor(session.id).pinned);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(store.notice().has_value());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(QStringLiteral("El cambio no se guardó.")));

    // A new name shows at once and is written in the background; refused,
    // the name before comes back, with the warning.
    store.dismissNotice();
    store.rename(session, QStringLiteral("Segundo"));
    EXPECT_EQ(store.orgFor(session.id).name, QStringLiteral("Segundo"));
    store.waitForOrgWrites();
    ASSERT_TRUE(waitFor([&] { return store.orgFor(session.id).name == QStringLiteral("Primero"); }, 20000));
    EXPECT_EQ(store.orgFor(session.id).name, QStringLiteral("Primero"));
    ASSERT_TRUE(store.notice().has_value());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(QStringLiteral("El cambio no se guardó.")));

    // A session without organisation data before ends without it.
    SessionInfo other;
    other.id = QStringLiteral("s2");
    other.source = Source::codex;
    store.rename(other, QStringLiteral("Otro"));
    store.waitForOrgWrites();
    ASSERT_TRUE(waitFor([&] { return !store.org().contains(other.id); }, 20000));
}

// Keystrokes go to the writer thread one snapshot after another; whatever
// the interleaving with plain edits, the file ends with every change and the
// newest text, and a store that ends waits for its last write.
TEST(StoreOrg, TypedEditsLandInOrderNewestLast)
{
    SessionInfo session;
    session.id = QStringLiteral("s1");
    session.source = Source::claude;
    QString typed;
    {
        Store store;
        ASSERT_TRUE(waitForRescan(store));
        for (int i = 0; i < 400; ++i) {
            typed += QChar(u'a' + i % 26);
            Org o = store.orgFor(session.id);
            o.notes = typed;
            store.setOrgTyped(session.id, o);
            // What the views read back is the typed text at once.
            ASSERT_EQ(store.orgFor(session.id).notes, typed);
            if (i == 200)
                store.rename(session, QStringLiteral("A mitad"));
        }
        Org o = store.orgFor(session.id);
        o.nextStep = QStringLiteral("último");
        store.setOrgTyped(session.id, o);
    }
    const Org stored = OrgFile::load(Paths::orgFile()).map.value(session.id);
    EXPECT_EQ(stored.notes, typed);
    EXPECT_EQ(stored.name, QStringLiteral("A mitad"));
    EXPECT_EQ(stored.nextStep, QStringLiteral("último"));

    // A fresh store reads it back; a typed edit followed by a plain one keeps
    // both, in that order.
    Store again;
    ASSERT_TRUE(waitForRescan(again));
    EXPECT_EQ(again.orgFor(session.id).notes, typed);
    Org o = again.orgFor(session.id);
    o.notes = QStringLiteral("corto");
    again.setOrgTyped(session.id, o);
    o.pinned = true;
    again.setOrg(session.id, o);
    again.waitForOrgWrites();
    const Org last = OrgFile::load(Paths::orgFile()).map.value(session.id);
    EXPECT_EQ(last.notes, QStringLiteral("corto"));
    EXPECT_TRUE(last.pinned);

    // Quitting waits for the last typed write.
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}) {
        o.nextStep = text;
        again.setOrgTyped(session.id, o);
    }
    const QuitUndone undone;
    again.applicationQuitting();
    EXPECT_EQ(OrgFile::load(Paths::orgFile()).map.value(session.id).nextStep, QStringLiteral("abc"));
}

// A typed write the disk refuses keeps the text on screen and warns.
TEST(StoreOrg, ARefusedTypedWriteWarns)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    SessionInfo session;
    session.id = QStringLiteral("s1");
    session.source = Source::claude;
    store.rename(session, QStringLiteral("Primero"));
    store.waitForOrgWrites();
    ASSERT_TRUE(QFile::remove(Paths::orgFile()));
    ASSERT_TRUE(QDir().mkpath(Paths::orgFile()));

    Org o = store.orgFor(session.id);
    o.notes = QStringLiteral("escrito");
    store.setOrgTyped(session.id, o);
    store.waitForOrgWrites();
    ASSERT_TRUE(waitFor([&] { return store.notice().has_value(); }, 20000));
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(QStringLiteral("El cambio no se guardó.")));
    EXPECT_EQ(store.orgFor(session.id).notes, QStringLiteral("escrito"));
}

// The store's own edits (a resumed session's status) show at once and are
// written in the background; refused, what they changed comes back, while
// text typed meanwhile stays.
TEST(StoreOrg, TheStoresOwnEditsAreTakenBackWhenTheDiskRefusesThem)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    SessionInfo session;
    session.id = QStringLiteral("s1");
    session.source = Source::claude;
    store.markActive(session);
    EXPECT_EQ(store.orgFor(session.id).status, Status::enCurso);
    store.waitForOrgWrites();
    EXPECT_EQ(OrgFile::load(Paths::orgFile()).map.value(session.id).status, Status::enCurso);
    ASSERT_TRUE(QFile::remove(Paths::orgFile()));
    ASSERT_TRUE(QDir().mkpath(Paths::orgFile()));

    SessionInfo other;
    other.id = QStringLiteral("s2");
    other.source = Source::codex;
    store.markActive(other);
    EXPECT_EQ(store.orgFor(other.id).status, Status::enCurso);
    EXPECT_TRUE(store.orgFor(other.id).statusSet);
    Org typed = store.orgFor(other.id);
    typed.notes = QStringLiteral("escrito");
    store.setOrgTyped(other.id, typed);
    store.waitForOrgWrites();
    ASSERT_TRUE(waitFor([&] { return !store.orgFor(other.id).statusSet; }, 20000));
    EXPECT_EQ(store.orgFor(other.id).status, Status::pendiente);
    EXPECT_EQ(store.orgFor(other.id).notes, QStringLiteral("escrito"));
    ASSERT_TRUE(store.notice().has_value());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(QStringLiteral("El cambio no se guardó.")));
    // What was on disk before stays.
    EXPECT_EQ(store.orgFor(session.id).status, Status::enCurso);
}

// The tags in use follow every kind of edit: plain, typed, a rename (which
// leaves them), an edit the disk refuses (taken back) and a forgotten session.
TEST(StoreOrg, TheTagsInUseFollowEveryEdit)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    const auto tagsOf = [](const QStringList& tags) {
        Org o;
        o.tags = tags;
        return o;
    };
    const auto expectCurrent = [&](const char* step) {
        EXPECT_EQ(store.allTags(), SessionList::allTags(store.org())) << step;
    };
    SessionInfo one;
    one.id = QStringLiteral("s1");
    one.source = Source::claude;
    expectCurrent("none");
    store.setOrg(one.id, tagsOf({QStringLiteral("zeta"), QStringLiteral("alfa")}));
    expectCurrent("plain edit");
    EXPECT_EQ(store.allTags(), (QStringList{QStringLiteral("alfa"), QStringLiteral("zeta")}));
    store.rename(one, QStringLiteral("Nombre"));
    expectCurrent("rename");
    Org typed = store.orgFor(QStringLiteral("s2"));
    typed.tags = {QStringLiteral("beta")};
    store.setOrgTyped(QStringLiteral("s2"), typed);
    expectCurrent("typed edit");
    EXPECT_EQ(store.allTags().size(), 3);
    store.setOrg(one.id, tagsOf({QStringLiteral("alfa")}));
    expectCurrent("a tag dropped");
    store.waitForOrgWrites();

    // Refused: the store's own edit is taken back, the typed tag stays.
    ASSERT_TRUE(QFile::remove(Paths::orgFile()));
    ASSERT_TRUE(QDir().mkpath(Paths::orgFile()));
    SessionInfo three;
    three.id = QStringLiteral("s3");
    three.source = Source::codex;
    store.markActive(three);
    Org typedTag = store.orgFor(three.id);
    typedTag.tags = {QStringLiteral("gamma")};
    store.setOrgTyped(three.id, typedTag);
    expectCurrent("typed tag before the refusal");
    store.waitForOrgWrites();
    ASSERT_TRUE(waitFor([&] { return !store.orgFor(three.id).statusSet; }, 20000));
    expectCurrent("after the refusal");
    EXPECT_TRUE(store.allTags().contains(QStringLiteral("gamma")));
    ASSERT_TRUE(QDir(Paths::orgFile()).removeRecursively());

    store.setOrg(QStringLiteral("s2"), Org());
    expectCurrent("tags of one session cleared");
    EXPECT_FALSE(store.allTags().contains(QStringLiteral("beta")));
}

// The writer keeps a copy of its own and is handed only what changed.
// Whatever it is doing when an edit comes (writing 2,000 sessions' data, a
// plain save in between, a refusal being taken back, the program quitting),
// once the writes are done the file holds what the store shows.
TEST(StoreOrg, TheFileHoldsEveryEditOfEverySession)
{
    const auto id = [](int i) { return QStringLiteral("s%1").arg(i); };
    OrgMap start;
    for (int i = 0; i < 2000; ++i) {
        Org o;
        o.name = QStringLiteral("Sesión %1").arg(i);
        o.tags = {QStringLiteral("t%1").arg(i % 40)};
        start.insert(id(i), o);
    }
    bool damaged = false;
    ASSERT_TRUE(OrgFile::save(Paths::orgFile(), start, damaged).ok());
    const auto onDisk = [] { return OrgFile::load(Paths::orgFile()).map; };

    Store store;
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.org().size(), 2000);
    // Every kind of edit, on sessions with data and without (ids past 2,000).
    const auto edit = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            SessionInfo s;
            s.id = id(i * 7 % 2100);
            s.source = Source::claude;
            Org o = store.orgFor(s.id);
            switch (i % 6) {
            case 0:
                o.notes += QChar(u'a' + i % 26);
                store.setOrgTyped(s.id, o);
                break;
            case 1:
                store.rename(s, QStringLiteral("Nombre %1").arg(i));
                break;
            case 2:
                store.markActive(s);
                break;
            case 3:
                o.pinned = !o.pinned;
                if (i % 30 == 3)
                    store.setOrg(s.id, o);
                else
                    store.orgBook().adjust(s.id, o);
                break;
            case 4:
                o.tags << QStringLiteral("nueva");
                store.setOrgTyped(s.id, o);
                break;
            default:
                store.orgBook().forget(s.id);
                break;
            }
        }
    };
    // Every write handed over is done and every answer of the writer taken.
    const auto settle = [&] {
        for (int round = 0; round < 2; ++round) {
            store.waitForOrgWrites();
            QCoreApplication::sendPostedEvents();
        }
    };
    edit(0, 300);
    settle();
    EXPECT_EQ(onDisk(), store.org());
    edit(300, 600);
    settle();
    EXPECT_EQ(onDisk(), store.org());

    // Refused writes: what the store made on its own comes back, typed text
    // stays; the first write the disk takes again holds both.
    ASSERT_TRUE(QFile::remove(Paths::orgFile()));
    ASSERT_TRUE(QDir().mkpath(Paths::orgFile()));
    for (int i = 600; i < 660; ++i) {
        if (i % 6 != 3) // a plain edit, refused, is never taken
            edit(i, i + 1);
    }
    settle();
    ASSERT_TRUE(store.notice().has_value());
    ASSERT_TRUE(QDir(Paths::orgFile()).removeRecursively());
    edit(660, 661);
    settle();
    EXPECT_EQ(onDisk(), store.org());

    // Quitting while a write is under way writes the last edits too.
    edit(661, 900);
    const OrgMap last = store.org();
    const QuitUndone undone;
    store.applicationQuitting();
    EXPECT_EQ(onDisk(), last);
}
