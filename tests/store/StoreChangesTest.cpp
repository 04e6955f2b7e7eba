// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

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
