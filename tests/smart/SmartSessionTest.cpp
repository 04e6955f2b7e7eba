// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/ReferenceDate.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"

namespace {

// Builds the sample session that the tests change one field at a time. codexTotals stays unset,
// and RoundTripsEveryField relies on that when it checks that the key is missing from the JSON.
// Setting it here would break that check.
SmartSession full()
{
    SmartSession s;
    s.id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    s.name = QStringLiteral("Refactor");
    s.cwd = QStringLiteral("/home/u/quorvantel/app");
    s.mode = SmartMode::mixto;
    s.complex = {Source::claude, QStringLiteral("claude-opus")};
    s.simple = {Source::codex, QString()};
    s.claudeSessionIds = {QStringLiteral("c1"), QStringLiteral("c2")};
    s.codexThreadId = QStringLiteral("t1");
    // A quarter of a second has an exact binary form, so the stored number can be compared with
    // plain equality after the round trip. A value such as 0.1 would bring rounding into that
    // comparison.
    s.created = ReferenceDate::fromSeconds(787000000.25);
    s.autonomous = true;
    s.autoVersion = false;
    s.claudeTotals = RunningTotals{1.5, {10, 20, 30, 40}};
    SmartTurn t;
    t.date = ReferenceDate::fromSeconds(787000001.5);
    t.prompt = QStringLiteral("arregla los tests");
    t.route = Route::complex;
    t.reason = QStringLiteral("elegido por ti");
    t.engine = s.complex;
    t.output = QStringLiteral("hecho");
    t.tools = {QStringLiteral("Bash: ctest")};
    t.cost = 0.25;
    t.usage = TurnUsage{1, 2, 3, 4};
    t.finished = true;
    // The second turn sets just its engine and tokens and leaves the rest at the defaults, so a
    // well-filled turn and a sparse one both go through the encoder. withTurnChange edits the
    // first turn, the one that has a cost to remove.
    SmartTurn u;
    u.engine = s.simple;
    u.tokens = 1234;
    s.turns = {t, u};
    return s;
}

// Encodes the session and then drops one top-level key. Removing a key that is not there does
// nothing, so a misspelt name would give back the complete session, and a case that expects it to
// be readable would pass without testing anything.
QByteArray without(const SmartSession& s, const QString& key)
{
    QJsonObject o = toJson(s);
    o.remove(key);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Inserting replaces a key that exists and adds one that does not, so the same helper makes both
// wrong values and unknown keys.
QByteArray withValue(const SmartSession& s, const QString& key, const QJsonValue& v)
{
    QJsonObject o = toJson(s);
    o.insert(key, v);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Changes the first turn only: nullopt removes the key, while a value replaces or adds it. The
// session needs at least one turn, because the first element is taken without a check.
QByteArray withTurnChange(const SmartSession& s, const QString& key, const std::optional<QJsonValue>& v)
{
    QJsonObject o = toJson(s);
    QJsonArray turns = o.value(QLatin1String("turns")).toArray();
    QJsonObject t = turns[0].toObject();
    if (v)
        t.insert(key, *v);
    else
        t.remove(key);
    // toArray and toObject return copies. The turn has to go back into the array and the array
    // back into the object, or the JSON would come out unchanged.
    turns[0] = t;
    o.insert(QLatin1String("turns"), turns);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(SmartSessionTest, RoundTripsEveryField)
{
    const SmartSession s = full();
    const QByteArray json = encodeSmartSession(s);
    const auto back = decodeSmartSession(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    // The raw JSON is checked as well, since a round trip alone would still pass if the encoder
    // and the decoder agreed on a different format.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.value(QLatin1String("created")).toDouble(), 787000000.25);
    EXPECT_FALSE(o.contains(QLatin1String("codexTotals"))); // absent stays out, never null
    // QUuid prints lower-case digits, so the expected text is raised to upper case: ids are stored
    // in capitals and without braces.
    EXPECT_EQ(o.value(QLatin1String("turns")).toArray()[0].toObject().value(QLatin1String("id")).toString(),
              s.turns[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(s.listId(), QStringLiteral("smart:3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
}

// Apart from the bare array, each case makes a single change to a readable session, so a refusal
// can be traced to that change. Required keys must be present and valid, optional ones may be
// missing or null, and unknown ones are ignored. A null codexThreadId therefore reads, while a
// null name does not. A token count of 1.5 is refused rather than rounded.
TEST(SmartSessionTest, StrictReading)
{
    const SmartSession s = full();
    const struct
    {
        const char* what;
        QByteArray json;
        bool readable;
    } cases[] = {
        {"no autonomous", without(s, QStringLiteral("autonomous")), false},
        {"unknown mode", withValue(s, QStringLiteral("mode"), QStringLiteral("turbo")), false},
        {"null name", withValue(s, QStringLiteral("name"), QJsonValue::Null), false},
        {"no optional fields", without(s, QStringLiteral("autoVersion")), true},
        {"null thread", withValue(s, QStringLiteral("codexThreadId"), QJsonValue::Null), true},
        {"extra key", withValue(s, QStringLiteral("futuro"), 1), true},
        {"turn without finished", withTurnChange(s, QStringLiteral("finished"), std::nullopt), false},
        {"turn without cost", withTurnChange(s, QStringLiteral("cost"), std::nullopt), true},
        {"turn id not a UUID", withTurnChange(s, QStringLiteral("id"), QStringLiteral("nope")), false},
        {"unknown route", withTurnChange(s, QStringLiteral("route"), QStringLiteral("medium")), false},
        {"fractional tokens", withTurnChange(s, QStringLiteral("tokens"), 1.5), false},
        {"created beyond any date", withValue(s, QStringLiteral("created"), 1e300), false},
        {"turn date beyond any date", withTurnChange(s, QStringLiteral("date"), -1e300), false},
        {"id with a path", withValue(s, QStringLiteral("id"), QStringLiteral("../../x")), false},
        {"id with a slash", withValue(s, QStringLiteral("id"), QStringLiteral("a/b")), false},
        {"empty id", withValue(s, QStringLiteral("id"), QString()), false},
        {"not an object", "[]", false},
    };
    // EXPECT lets the loop go on after a mismatch, and the case's label tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(decodeSmartSession(c.json).has_value(), c.readable) << c.what;
}

TEST(SmartSessionTest, IdentifierRule)
{
    // A generated id has to pass the rule too, because decoding refuses a session whose id does
    // not.
    EXPECT_TRUE(SmartSession::isValidId(SmartSession::newId()));
    EXPECT_TRUE(SmartSession::isValidId(QStringLiteral("a")));
    // 128 characters is the longest id accepted; one more is refused.
    EXPECT_TRUE(SmartSession::isValidId(QString(128, u'x')));
    EXPECT_FALSE(SmartSession::isValidId(QString(129, u'x')));
    // A dot or dash may not come first, though dashes inside are fine, as in the UUID of full().
    // The last entry is the UTF-8 form of ñ, so letters outside ASCII are refused; fromUtf8 is
    // needed to make it one character.
    for (const char* bad : {"", ".x", "-x", "../x", "a b", "a;b", "$(id)", "a/b", "\xC3\xB1"})
        EXPECT_FALSE(SmartSession::isValidId(QString::fromUtf8(bad))) << bad;
}

// since() gives what was added after an earlier report, field by field: cost 2.0 - 0.5 = 1.5, then
// 100 - 40 = 60, 50 - 10 = 40, 10 - 10 = 0 and 5 - 0 = 5. With no earlier report the whole total
// counts as new. In the restart case a subtraction would give 100 - 200 = -100, so the whole
// report is returned instead.
TEST(SmartSessionTest, SinceTheLastReport)
{
    const RunningTotals report{2.0, {100, 50, 10, 5}};
    EXPECT_EQ(report.since(std::nullopt), report);
    EXPECT_EQ(report.since(report), RunningTotals{});
    EXPECT_EQ(report.since(RunningTotals{0.5, {40, 10, 10, 0}}), (RunningTotals{1.5, {60, 40, 0, 5}}));
    // Cost rose but input fell: the counters restarted.
    EXPECT_EQ(report.since(RunningTotals{1.0, {200, 10, 0, 0}}), report);
}

TEST(SmartSessionTest, Labels)
{
    EXPECT_EQ(smartModeLabel(SmartMode::ahorro), QStringLiteral("Modo ahorro (beta)"));
    EXPECT_EQ(smartModeLabel(SmartMode::mixto), QStringLiteral("Modo mixto (beta)"));
    EXPECT_EQ(routeLabel(Route::simple), QStringLiteral("Tarea simple"));
    EXPECT_EQ(routeLabel(Route::complex), QStringLiteral("Tarea compleja"));
    // List equality includes the order, so swapping the two modes would fail here.
    EXPECT_EQ(allSmartModes(), (QList<SmartMode>{SmartMode::ahorro, SmartMode::mixto}));
}

class SmartRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override { Paths::resetForTesting(); }
    // The file name is independent of the session id inside, which lets tests store mismatched or
    // duplicate sessions. An ASSERT that fails here leaves this helper but not the calling test,
    // which carries on with the failure recorded.
    static void put(const QString& name, const QByteArray& data)
    {
        ASSERT_TRUE(writeFile(SmartRunner::folder() + QLatin1Char('/') + name, data));
    }
};

TEST_F(SmartRunnerTest, MissingFolderGivesNothing)
{
    EXPECT_TRUE(SmartRunner::loadAll().isEmpty());
    // Loading only looks: it must not create the folder as a side effect.
    EXPECT_FALSE(QFile::exists(SmartRunner::folder()));
}

TEST_F(SmartRunnerTest, LoadsNewestFirstAndSkipsWhatItCannotRead)
{
    SmartSession older = full(), newer = full(), crafted = full();
    older.id = QStringLiteral("OLDER");
    older.created = ReferenceDate::fromSeconds(100);
    newer.id = QStringLiteral("NEWER");
    newer.created = ReferenceDate::fromSeconds(200);
    crafted.id = QStringLiteral("../../../evil");
    put(QStringLiteral("OLDER.json"), encodeSmartSession(older));
    put(QStringLiteral("NEWER.json"), withValue(newer, QStringLiteral("futuro"), true));
    // The content is valid, so only the name keeps this file out: the extension is matched with
    // its case. The same holds for notes.txt below.
    put(QStringLiteral("UPPER.JSON"), encodeSmartSession(full()));
    put(QStringLiteral("broken.json"), "{");
    put(QStringLiteral("crafted.json"), encodeSmartSession(crafted));
    put(QStringLiteral("notes.txt"), encodeSmartSession(full()));

    // The runners become children of this object and are deleted with it, so the pointers in the
    // list must not be used after it goes out of scope.
    QObject owner;
    const QList<SmartRunner*> runners = SmartRunner::loadAll(&owner);
    ASSERT_EQ(runners.size(), 2);
    // Equality holds although the file has the extra key, because the decoder ignores what it does
    // not know. Creation 200 comes before 100.
    EXPECT_EQ(runners[0]->session(), newer);
    EXPECT_EQ(runners[1]->session(), older);
    EXPECT_EQ(runners[0]->parent(), &owner);
    // Nothing was moved or repaired.
    EXPECT_EQ(readFile(SmartRunner::folder() + QLatin1String("/broken.json")), QByteArray("{"));

    // Saving drops the unknown key and writes inside the folder only.
    ASSERT_TRUE(runners[0]->save());
    EXPECT_EQ(readFile(SmartRunner::folder() + QLatin1String("/NEWER.json")), encodeSmartSession(newer));
    // Building the runner directly bypasses the decoder, which would have refused this id. save()
    // therefore has to check the id itself before it uses it for a path.
    SmartRunner bad(crafted);
    EXPECT_FALSE(bad.save());
    EXPECT_FALSE(QFile::exists(Sandbox::current().root() + QLatin1String("/evil.json")));
}

TEST_F(SmartRunnerTest, OnlyFilesAreRead)
{
    // A folder or a named pipe called like a session file is no session;
    // opening the pipe would wait for a writer and hold the start-up.
    SmartSession s = full();
    s.id = QStringLiteral("REAL");
    put(QStringLiteral("REAL.json"), encodeSmartSession(s));
    ASSERT_TRUE(QDir().mkpath(SmartRunner::folder() + QLatin1String("/folder.json")));
    // The pipe goes into the folder that put() and mkpath have already made; mkfifo does not
    // create missing parents. It returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(SmartRunner::folder() + QLatin1String("/pipe.json")).constData(), 0600), 0);
    QObject owner;
    const QList<SmartRunner*> runners = SmartRunner::loadAll(&owner);
    ASSERT_EQ(runners.size(), 1);
    EXPECT_EQ(runners[0]->session(), s);
}

TEST_F(SmartRunnerTest, TwoFilesWithOneIdListOnlyTheNewest)
{
    // A later creation wins; at equal creation (a copied file) the later
    // modification does. The other file is never written.
    SmartSession old = full(), copy = full(), same = full(), sameNewer = full();
    old.id = copy.id = QStringLiteral("DUP");
    old.name = QStringLiteral("viejo");
    old.created = ReferenceDate::fromSeconds(100);
    copy.name = QStringLiteral("nuevo");
    copy.created = ReferenceDate::fromSeconds(200);
    same.id = sameNewer.id = QStringLiteral("TWIN");
    same.name = QStringLiteral("antes");
    sameNewer.name = QStringLiteral("después");
    put(QStringLiteral("DUP.json"), encodeSmartSession(old));
    put(QStringLiteral("DUP copia.json"), encodeSmartSession(copy));
    put(QStringLiteral("TWIN copia.json"), encodeSmartSession(sameNewer));
    put(QStringLiteral("TWIN.json"), encodeSmartSession(same));
    // Moves a file's modification time back by the given seconds. setFileTime needs an open file,
    // and ReadWrite opens it without truncating, so the content stays as written.
    const auto age = [](const QString& name, qint64 seconds) {
        QFile f(SmartRunner::folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
    };
    // TWIN.json was written last, so by writing order it would win. Setting the times an hour and
    // a minute back reverses that and makes the result independent of the clock's resolution.
    age(QStringLiteral("TWIN.json"), 3600);
    age(QStringLiteral("TWIN copia.json"), 60);

    QObject owner;
    const QList<SmartRunner*> runners = SmartRunner::loadAll(&owner);
    ASSERT_EQ(runners.size(), 2);
    // The two are told apart by id, so this test does not depend on their order in the list.
    SmartRunner* dup = runners[0]->session().id == QLatin1String("DUP") ? runners[0] : runners[1];
    SmartRunner* twin = dup == runners[0] ? runners[1] : runners[0];
    EXPECT_EQ(dup->session().name, QStringLiteral("nuevo"));
    EXPECT_EQ(twin->session().name, QStringLiteral("después"));

    // A runner must save to the file it was loaded from. A name built from the id would be
    // DUP.json, which would overwrite the older session; the checks below expect the change in
    // "DUP copia.json" instead.
    SmartSession renamed = dup->session();
    renamed.name = QStringLiteral("renombrada");
    dup->setSession(renamed);
    ASSERT_TRUE(dup->save());
    ASSERT_TRUE(twin->save());
    EXPECT_EQ(readFile(SmartRunner::folder() + QLatin1String("/DUP.json")), encodeSmartSession(old));
    EXPECT_EQ(readFile(SmartRunner::folder() + QLatin1String("/DUP copia.json")), encodeSmartSession(renamed));
    EXPECT_EQ(readFile(SmartRunner::folder() + QLatin1String("/TWIN.json")), encodeSmartSession(same));
}

TEST_F(SmartRunnerTest, EqualCreationTimesKeepTheListingOrder)
{
    for (const char* id : {"A1", "B2", "C3", "D4"}) {
        SmartSession s = full();
        s.id = QString::fromLatin1(id);
        put(s.id + QLatin1String(".json"), encodeSmartSession(s));
    }
    // All four sessions share one creation time, so the sort has nothing to separate them by and
    // must be stable. The expected order is whatever the file system returns; Unsorted is needed
    // because entryList would otherwise sort by name.
    QStringList listed = QDir(SmartRunner::folder()).entryList(QDir::Files, QDir::Unsorted);
    QStringList loaded;
    QObject owner;
    for (SmartRunner* r : SmartRunner::loadAll(&owner))
        loaded << r->session().id + QLatin1String(".json");
    EXPECT_EQ(loaded, listed);
}
