// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/LaunchFile.h"
#include "launch/LaunchRecord.h"
#include "launch/PendingSession.h"
#include "launch/ReferenceDate.h"

namespace {

// Checks how launched sessions are stored: records become JSON of an exact form, decoding accepts
// a whole list or nothing, and dates are written as short plain decimals. The first tests work on
// bytes in memory. The LaunchFileTest ones save through PendingSession::saveRecords() and read
// back through LaunchFile::load(), in the support folder. The fixed id lets the expected bytes be
// spelled out, since a new record otherwise gets an id of its own.
const QString kId = QStringLiteral("pending:0F8FAD5B-D9CB-469F-A165-70867728950E");

// Sets the required fields and leaves the optional ones unset, so the encoder has to omit them.
// The start of 0.5 has an exact binary form and prints without rounding.
LaunchRecord minimal()
{
    LaunchRecord r;
    r.id = kId;
    r.name = QStringLiteral("demo");
    r.cwd = QStringLiteral("/home/u/quorvantel/demo");
    r.source = Source::claude;
    r.started = ReferenceDate::fromSeconds(0.5);
    return r;
}

} // namespace

TEST(LaunchRecord, NewIdsArePendingUpperCaseUuids)
{
    const LaunchRecord a, b;
    // Eight characters for the prefix and 36 for a UUID with its hyphens.
    EXPECT_EQ(a.id.size(), 44);
    EXPECT_TRUE(a.id.startsWith(QLatin1String("pending:")));
    EXPECT_EQ(a.id.mid(8), a.id.mid(8).toUpper());
    // fromString gives a null UUID for malformed text, so this checks the form of the part after
    // the prefix.
    EXPECT_FALSE(QUuid::fromString(a.id.mid(8)).isNull());
    EXPECT_NE(a.id, b.id);
}

TEST(LaunchRecord, RequiredFieldsOnlyAreWrittenByteExact)
{
    // Compared as bytes, so a change in key order, spacing or the escaping of slashes as \/ fails
    // here even if the JSON would still mean the same.
    EXPECT_EQ(LaunchRecords::encode({minimal()}),
              QByteArray("[{\"id\":\"pending:0F8FAD5B-D9CB-469F-A165-70867728950E\",\"name\":\"demo\","
                         "\"cwd\":\"\\/home\\/u\\/quorvantel\\/demo\",\"source\":\"claude\",\"started\":0.5}]"));
    EXPECT_EQ(LaunchRecords::encode({}), QByteArray("[]"));
}

TEST(LaunchRecord, OptionalFieldsFollowInOrderAndRoundTrip)
{
    LaunchRecord r = minimal();
    r.source = Source::codex;
    r.name = QStringLiteral("Año \"nuevo\"\n\t\x01 (en paralelo)");
    r.started = ReferenceDate::fromSeconds(787000000.125);
    r.forkOf = QStringLiteral("019a-thread");
    r.model = QStringLiteral("gpt-6");
    // An empty list differs from an unset one: it is written as [] and has to come back as a
    // present, empty list.
    r.excluded = QStringList();
    const QByteArray json = LaunchRecords::encode({r});
    EXPECT_EQ(json,
              QByteArray("[{\"id\":\"pending:0F8FAD5B-D9CB-469F-A165-70867728950E\","
                         "\"name\":\"A\xC3\xB1o \\\"nuevo\\\"\\n\\t\\u0001 (en paralelo)\","
                         "\"cwd\":\"\\/home\\/u\\/quorvantel\\/demo\",\"source\":\"codex\",\"started\":787000000.125,"
                         "\"forkOf\":\"019a-thread\",\"model\":\"gpt-6\",\"excluded\":[]}]"));
    const auto back = LaunchRecords::decode(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1);
    EXPECT_EQ(back->first(), r);

    LaunchRecord c = minimal();
    c.claudeSessionId = QStringLiteral("5c1f3a52-8d1e-4c36-9a0e-3f4f1e2d9b77");
    c.excluded = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Two records with different optional fields, to show that none leaks from one to the next and
    // that the order is kept.
    const auto both = LaunchRecords::decode(LaunchRecords::encode({c, r}));
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, (QList<LaunchRecord>{c, r}));
}

TEST(LaunchRecord, ShortestPlainDecimals)
{
    // Small values must not switch to an exponent, so 1e-7 is written out in full. The sum of 0.1
    // and 0.2 needs all 17 digits, because 0.3 would read back as a different double.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"}, {787000000, "787000000"}, {787000000.123, "787000000.123"},  {-12.25, "-12.25"},
                 {0, "0"},     {1e-7, "0.0000001"},      {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReferenceDate::shortestDecimal(c.value), QByteArray(c.text)) << c.text;
        EXPECT_EQ(ReferenceDate::shortestDecimal(c.value).toDouble(), c.value) << c.text;
    }
}

TEST(LaunchRecord, DecodingIsStrict)
{
    // Left without its closing brace so that a case can append further keys or end the object.
    const QByteArray head = "{\"id\":\"pending:X\",\"name\":\"n\",\"cwd\":\"\\/p\",\"source\":\"claude\"";
    const struct
    {
        QByteArray json;
        // Whether decoding yields a list at all. Unknown keys and a null optional field are
        // accepted; a wrong type, an unknown source, a missing required field or a top level that
        // is not an array refuses the whole input.
        bool readable;
    } cases[] = {
        {"[" + head + ",\"started\":1}]", true},
        {"[" + head + "}]", false},                             // no started
        {"[" + head + ",\"started\":\"1\"}]", false},           // started as a string
        {"[" + head + ",\"started\":1e300}]", false},           // no date the system writes
        {"[" + head + ",\"started\":1}," + head + "}]", false}, // one bad object spoils the file
        {"[{\"id\":\"p\",\"name\":\"n\",\"cwd\":\"c\",\"source\":\"gemini\",\"started\":1}]", false},
        {"[" + head + ",\"started\":1,\"claudeSessionId\":null,\"extra\":[1,2]}]", true},
        {"[" + head + ",\"started\":1,\"excluded\":[1]}]", false},
        {"[" + head + ",\"started\":1,\"model\":7}]", false},
        {"{}", false},
        {"[", false},
        {"[]", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchRecords::decode(c.json).has_value(), c.readable) << c.json.constData();

    // A null optional field reads as absent, not as an empty string.
    const auto nulls = LaunchRecords::decode("[" + head + ",\"started\":1,\"claudeSessionId\":null,\"x\":1}]");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->first().claudeSessionId.has_value());
    EXPECT_EQ(nulls->first().started, ReferenceDate::fromSeconds(1));
}

// Resets the paths before asking for the support folder, then creates it, so the tests can write
// there directly.
class LaunchFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        QDir().mkpath(Paths::support());
    }
};

TEST_F(LaunchFileTest, SavesAndLoadsInListOrder)
{
    EXPECT_TRUE(LaunchFile::load().isEmpty()); // missing file
    LaunchRecord a = minimal(), b = minimal();
    b.id = LaunchRecord::newId();
    // The record with the newer id goes first, so the check fails if saving sorts the list or
    // reverses it.
    ASSERT_TRUE(PendingSession::saveRecords({b, a}).ok());
    EXPECT_EQ(readFile(LaunchFile::path()), LaunchRecords::encode({b, a}));
    EXPECT_EQ(LaunchFile::load(), (QList<LaunchRecord>{b, a}));
    // Saving an empty list leaves a file holding [] and does not delete it.
    ASSERT_TRUE(PendingSession::saveRecords({}).ok());
    EXPECT_EQ(readFile(LaunchFile::path()), QByteArray("[]"));
}

TEST_F(LaunchFileTest, DamagedFileIsSetAsideBeforeTheNextWrite)
{
    // Well-formed JSON, but without cwd, source and started, so the strict decoder refuses it.
    const QByteArray damaged = "[{\"id\":\"pending:X\",\"name\":\"n\"}]";
    ASSERT_TRUE(writeFile(LaunchFile::path(), damaged));
    EXPECT_TRUE(LaunchFile::load().isEmpty());
    ASSERT_TRUE(PendingSession::saveRecords({minimal()}).ok());
    EXPECT_EQ(LaunchFile::load(), QList<LaunchRecord>{minimal()});
    const QStringList aside =
        QDir(Paths::support()).entryList({QStringLiteral("lanzadas.json.ilegible-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The copy set aside keeps the damaged bytes unchanged, so nothing in them is lost by the
    // save.
    EXPECT_EQ(readFile(Paths::support() + QLatin1Char('/') + aside.first()), damaged);
    // A readable file is simply replaced.
    ASSERT_TRUE(PendingSession::saveRecords({}).ok());
    // The two are the current file and the one copy from before; a second copy would make three.
    EXPECT_EQ(QDir(Paths::support()).entryList({QStringLiteral("lanzadas.json*")}, QDir::Files).size(), 2);
}

TEST(PendingSessionTest, TakesItsIdFromTheRecordAndStartsWithoutTerminal)
{
    PendingSession p(minimal());
    EXPECT_EQ(p.id(), kId);
    EXPECT_EQ(p.record(), minimal());
    EXPECT_EQ(p.terminal(), nullptr);
}
