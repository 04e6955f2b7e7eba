// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>

#include "StoreSupport.h"
#include "store/SessionChanges.h"

using namespace Qt::StringLiterals;

namespace {

SessionInfo record(const QString& id, const QString& prompt = u"hola"_s)
{
    SessionInfo s;
    s.id = id;
    s.cwd = u"/tmp/p"_s;
    s.firstPrompt = prompt;
    s.prompts = {prompt};
    return s;
}

struct ChangeCase
{
    const char* name;
    QList<SessionInfo> before;
    QList<SessionInfo> after;
    QStringList added, removed, changed;
};

} // namespace

TEST(SessionChanges, BetweenTwoLists)
{
    const SessionInfo a = record(u"a"_s), b = record(u"b"_s), c = record(u"c"_s);
    const SessionInfo b2 = record(u"b"_s, u"otra petición"_s);
    const QList<ChangeCase> cases{
        {"nothing changed", {a, b}, {a, b}, {}, {}, {}},
        {"order alone is no change", {a, b}, {b, a}, {}, {}, {}},
        {"one added", {a}, {a, c}, {u"c"_s}, {}, {}},
        {"one removed", {a, b, c}, {a, c}, {}, {u"b"_s}, {}},
        {"one changed", {a, b}, {a, b2}, {}, {}, {u"b"_s}},
        {"all at once", {a, b}, {b2, c}, {u"c"_s}, {u"a"_s}, {u"b"_s}},
        {"from empty", {}, {a, b}, {u"a"_s, u"b"_s}, {}, {}},
        {"to empty", {a, b}, {}, {}, {u"a"_s, u"b"_s}, {}},
        {"an id listed twice counts once", {a}, {a, a, c, c}, {u"c"_s}, {}, {}},
    };
    for (const ChangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        const SessionChanges ch = SessionChanges::between(k.before, k.after);
        EXPECT_EQ(ch.added, k.added);
        EXPECT_EQ(ch.removed, k.removed);
        EXPECT_EQ(ch.changed, k.changed);
        EXPECT_EQ(ch.isEmpty(), k.added.isEmpty() && k.removed.isEmpty() && k.changed.isEmpty());
        // The new record of every added and changed id travels with the set.
        EXPECT_EQ(ch.records.size(), k.added.size() + k.changed.size());
        for (const QString& id : k.changed)
            EXPECT_EQ(ch.records.value(id).firstPrompt, u"otra petición"_s);
    }
}

// A rescan over real tool logs sends one change set with what it found
// changed; a rescan that found nothing new sends nothing at all.
TEST(StoreChanges, RescanSendsOnlyWhatChanged)
{
    const QString a = u"aaaa1111-0000-4000-8000-00000000000a"_s;
    const QString b = u"bbbb2222-0000-4000-8000-00000000000b"_s;
    const QString c = u"cccc3333-0000-4000-8000-00000000000c"_s;
    const QString cwd = Sandbox::current().root() + u"/proyecto"_s;
    const QString pathA = claudeLog(u"-p"_s, a, cwd, u"primera"_s);
    const QString pathB = claudeLog(u"-p"_s, b, cwd, u"segunda"_s);
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.sessions().size(), 2);

    QSignalSpy changes(&store, &Store::changedSessions);
    QSignalSpy sessions(&store, &Store::sessionsChanged);
    QSignalSpy finished(&store, &Store::rescanFinished);
    store.refresh();
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(sessions.count(), 0);
    EXPECT_EQ(store.sessions().size(), 2);

    // B gets a longer log (another size), C comes, A goes.
    claudeLog(u"-p"_s, b, cwd, u"segunda, ahora con más texto"_s);
    claudeLog(u"-p"_s, c, cwd, u"tercera"_s);
    ASSERT_TRUE(QFile::remove(pathA));
    (void)pathB;
    store.refresh();
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_EQ(changes.count(), 1);
    const auto set = changes.at(0).at(0).value<SessionChanges>();
    // The archive keeps A's copy: it stays listed, now only in the archive.
    EXPECT_EQ(set.added, QStringList{c});
    EXPECT_TRUE(set.removed.isEmpty());
    EXPECT_EQ(QSet<QString>(set.changed.begin(), set.changed.end()), (QSet<QString>{a, b}));
    EXPECT_EQ(set.records.value(b).firstPrompt, u"segunda, ahora con más texto"_s);
    EXPECT_FALSE(set.records.value(a).inOrigin);
    EXPECT_EQ(sessions.count(), 1);

    // An organisation edit names its session.
    changes.clear();
    store.rename(*findSession(store, b), u"Nombre nuevo"_s);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<SessionChanges>().changed, QStringList{b});

    // Deleting a session sends it as removed.
    changes.clear();
    store.deleteSession(*findSession(store, c));
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<SessionChanges>().removed, QStringList{c});
    QSignalSpy deleted(&store, &Store::deletionFinished);
    if (deleted.isEmpty()) {
        EXPECT_TRUE(deleted.wait(30000));
    }
}

// An organisation edit announces its session with the record the list holds
// now, whatever lists came before it: the list reordered, grown, shrunk, a
// session deleted; looked up at once after the change and once the store has
// settled. A session the list does not hold announces nothing.
TEST(StoreChanges, AnEditAnnouncesTheRecordTheListHoldsNow)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    const auto id = [](int i) { return u"%1-0000-4000-8000-000000000000"_s.arg(i, 8, 16, QLatin1Char('0')); };
    const auto listOf = [&](const QList<int>& ids, const QString& round) {
        ScanCacheMap cache;
        for (int i : ids)
            cache.insert(u"/"_s + id(i), record(id(i), u"%1 %2"_s.arg(round).arg(i)));
        return cache;
    };
    const struct
    {
        const char* name;
        QList<int> ids;
    } rounds[] = {
        {"first list", {1, 2, 3, 4, 5, 6}},
        {"every record new", {6, 5, 4, 3, 2, 1}},
        {"grown", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"shrunk", {9, 3, 7}},
    };
    QSignalSpy changes(&store, &Store::changedSessions);
    const auto renameAll = [&](const QList<int>& listed, const QString& round, const QString& name) {
        for (int i = 0; i < 10; ++i) {
            changes.clear();
            SessionInfo s;
            s.id = id(i);
            store.rename(s, name);
            if (!listed.contains(i)) {
                EXPECT_EQ(changes.count(), 0) << i;
                continue;
            }
            ASSERT_EQ(changes.count(), 1) << i;
            const auto set = changes.at(0).at(0).value<SessionChanges>();
            EXPECT_EQ(set.changed, QStringList{id(i)});
            EXPECT_EQ(set.records.value(id(i)).firstPrompt, u"%1 %2"_s.arg(round).arg(i)) << i;
        }
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        const QString round = QString::fromLatin1(r.name);
        store.setCache(listOf(r.ids, round));
        renameAll(r.ids, round, round + u" a"_s);
        QThreadPool::globalInstance()->waitForDone();
        renameAll(r.ids, round, round + u" b"_s);
    }

    // A deleted session is gone from the list at once, and its edits with it.
    const QString deletedId = id(3);
    store.deleteSession(*findSession(store, deletedId));
    QSignalSpy deleted(&store, &Store::deletionFinished);
    renameAll({9, 7}, u"shrunk"_s, u"después"_s);
    QThreadPool::globalInstance()->waitForDone();
    renameAll({9, 7}, u"shrunk"_s, u"al final"_s);
    if (deleted.isEmpty()) {
        EXPECT_TRUE(deleted.wait(30000));
    }
}
