// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/L10n.h"
#include "vault/VaultItem.h"

namespace {

// Checks the vault's items: the fields that each kind starts with, search, access for agents, and
// the JSON they are stored as. Items are encoded to SecretBytes and decoded back to a list, or to
// nothing when the text breaks a rule. Writer and reader are tested together by round trips and
// apart by exact text, as the writer has one fixed form while the reader accepts several. Field
// labels follow the language set when an item is made, so the tests that compare labels need
// Spanish to be active.
QList<VaultItem> roundTrip(const QList<VaultItem>& items)
{
    const SecretBytes json = VaultItems::encode(items);
    auto back = VaultItems::decode(json.view());
    EXPECT_TRUE(back.has_value());
    // A failed decode has been reported by the line above, and the empty list just lets the
    // caller's comparison run.
    return back.value_or(QList<VaultItem>{});
}

// Copies the bytes out of the secret buffer so that they can be compared as plain text.
QByteArray text(const SecretBytes& b)
{
    return b.view().toByteArray();
}

struct KindFields
{
    VaultItem::Kind kind;
    // Label and secret flag for each field, in the order the item must have them.
    QList<std::pair<const char*, bool>> fields;
};

} // namespace

TEST(VaultItem, NewElementsStartWithTheFieldsOfTheirKind)
{
    // The labels are user-visible text but the order and the flags are behaviour: search skips
    // values marked secret, and other tests reach fields by index.
    const QList<KindFields> table = {
        {VaultItem::Kind::login, {{"Usuario o correo", false}, {"Contraseña", true}, {"Sitio web", false}}},
        {VaultItem::Kind::card,
         {{"Titular", false},
          {"Número de tarjeta", true},
          {"Vence (MM/AA)", false},
          {"Código de seguridad", true},
          {"PIN", true}}},
        {VaultItem::Kind::identity,
         {{"Nombre completo", false},
          {"Documento de identidad", true},
          {"Fecha de nacimiento", true},
          {"Teléfono", false},
          {"Correo", false},
          {"Dirección", false}}},
        {VaultItem::Kind::credential, {{"Servicio", false}, {"Clave o ID", false}, {"Secreto o token", true}}},
        {VaultItem::Kind::note, {}},
    };
    // Taken before the items are made, so each `updated` must lie between this moment and the time
    // of its check.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    for (const KindFields& row : table) {
        const VaultItem item(row.kind);
        SCOPED_TRACE(VaultItem::kindRawValue(row.kind).toStdString());
        EXPECT_EQ(item.kind, row.kind);
        EXPECT_TRUE(item.title.isEmpty());
        EXPECT_TRUE(item.notes.isEmpty());
        EXPECT_FALSE(item.agentAccess.has_value());
        EXPECT_FALSE(item.id.isNull());
        EXPECT_GE(item.updated, before);
        EXPECT_LE(item.updated, QDateTime::currentDateTimeUtc());
        // Stops before the loop, which indexes both lists by the same number.
        ASSERT_EQ(item.fields.size(), row.fields.size());
        for (qsizetype i = 0; i < row.fields.size(); ++i) {
            EXPECT_EQ(item.fields[i].label, QString::fromUtf8(row.fields[i].first));
            EXPECT_EQ(item.fields[i].secret, row.fields[i].second);
            EXPECT_TRUE(item.fields[i].value.isEmpty());
            // Compares each id with the ones before it, which covers each pair once.
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_NE(item.fields[i].id, item.fields[j].id);
        }
    }
    EXPECT_NE(VaultItem(VaultItem::Kind::note).id, VaultItem(VaultItem::Kind::note).id);
}

TEST(VaultItem, KindsKeepTheirOrderAndRawValues)
{
    QStringList raw;
    for (VaultItem::Kind k : VaultItem::allKinds())
        raw << VaultItem::kindRawValue(k);
    // These strings are what the JSON stores under "kind". Changing one would make lists already
    // saved unreadable, as the reader refuses a kind it does not know.
    EXPECT_EQ(raw, (QStringList{"login", "card", "identity", "credential", "note"}));
    EXPECT_EQ(VaultItem::kindFromRawValue(QStringLiteral("card")), VaultItem::Kind::card);
    // The match is exact, so a capital letter is enough to give no kind.
    EXPECT_FALSE(VaultItem::kindFromRawValue(QStringLiteral("Card")).has_value());
}

TEST(VaultItem, SearchLooksAtTitleAndPlainValuesOnly)
{
    VaultItem item(VaultItem::Kind::login);
    item.title = QStringLiteral("Banco Central");
    item.fields[0].value = QStringLiteral("ana@example.com");
    // Field 1 is the password, which is marked secret, so its text must not be found.
    item.fields[1].value = QStringLiteral("contraseñaoculta");
    item.fields[2].value = QStringLiteral("https://banco.example");
    item.notes = QStringLiteral("pregunta secreta");

    const struct
    {
        const char* query;
        bool matches;
    } table[] = {
        {"banco ANA@", true},       // title in another case + a plain value
        {"CENTRAL  example", true}, // several spaces act as one
        {"", true},
        {"    ", true},
        {"oculta", false},       // only in a secret value
        {"usuario", false},      // only in a label
        {"pregunta", false},     // only in the notes
        {"banco oculta", false}, // every piece must occur
        {"centralana", false},   // parts are joined with a line feed
        {"central\nana@", true}, // only U+0020 splits the query
    };
    for (const auto& row : table)
        EXPECT_EQ(item.matches(QString::fromUtf8(row.query)), row.matches) << row.query;
}

TEST(VaultItem, OnlyMarkedLoginsAndCredentialsAreForAgents)
{
    for (VaultItem::Kind k : VaultItem::allKinds()) {
        VaultItem item(k);
        EXPECT_FALSE(item.availableToAgents());
        item.agentAccess = false;
        EXPECT_FALSE(item.availableToAgents());
        item.agentAccess = true;
        // The mark alone is not enough: a card, an identity or a note stays unavailable even when
        // it is set to true.
        EXPECT_EQ(item.availableToAgents(), k == VaultItem::Kind::login || k == VaultItem::Kind::credential);
    }
}

TEST(VaultItem, JsonRoundTripKeepsEveryField)
{
    VaultItem a(VaultItem::Kind::card);
    // Quotes and backslashes need escaping, and the emoji takes two UTF-16 units in a QString, so
    // both must come back whole.
    a.title = QStringLiteral("Tarjeta \"azul\" \\ ñ 🙂");
    a.fields[1].value = QStringLiteral("4111 1111 1111 1111");
    // Line feed, tab and the 0x01 character must be escaped by the writer, because the reader
    // refuses raw control characters.
    a.fields[2].value = QString::fromUtf8("línea1\nlínea2\t\x01");
    a.notes = QStringLiteral("notas / con barra");
    // 978307200000 ms is the start of 2001 in UTC, the zero point of the stored times. This one is
    // written as 123456.789 seconds, so the fraction has to survive.
    a.updated = QDateTime::fromMSecsSinceEpoch(978307200000LL + 123456789, Qt::UTC);
    // Keeps its time of creation, so whatever millisecond the clock gave must come back too, as
    // the lists are compared whole.
    VaultItem b(VaultItem::Kind::note);
    b.agentAccess = false;
    VaultItem c(VaultItem::Kind::credential);
    c.agentAccess = true;
    c.updated = QDateTime::fromMSecsSinceEpoch(978307200000LL - 1500, Qt::UTC); // before 2001

    const QList<VaultItem> items{a, b, c};
    EXPECT_EQ(roundTrip(items), items);
    EXPECT_EQ(roundTrip({}), QList<VaultItem>{});
    // No items still make a valid document, an empty array and not empty text, which the reader
    // would refuse.
    EXPECT_EQ(text(VaultItems::encode({})), QByteArray("[]"));
}

TEST(VaultItem, JsonFormIsCompactWithUpperCaseIdsAndReferenceSeconds)
{
    VaultItem item(VaultItem::Kind::login);
    item.id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // One field is enough to show the form and keeps the expected text short.
    item.fields = {item.fields[0]};
    item.fields[0].id = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    // 787000000500 ms after the start of 2001 becomes 787000000.5 in the text, with no exponent
    // and no trailing zeros.
    item.updated = QDateTime::fromMSecsSinceEpoch(978307200000LL + 787000000500LL, Qt::UTC);
    const QByteArray json = text(VaultItems::encode({item}));
    // Pins the order of the keys, the lack of spaces and the ids in capitals without braces. There
    // is no "agentAccess" key because no choice was made.
    EXPECT_EQ(json, QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"login","title":"","fields":[)"
                               R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","label":"Usuario o correo","value":"",)"
                               R"("secret":false}],"notes":"","updated":787000000.5}])"));
}

TEST(VaultItem, AgentChoiceIsWrittenOnlyWhenMade)
{
    VaultItem item(VaultItem::Kind::login);
    // Reads the text with Qt's own parser and not with `VaultItems::decode`, so a mistake shared
    // by writer and reader would not stay hidden.
    auto keys = [](const VaultItem& i) {
        const QJsonArray a = QJsonDocument::fromJson(VaultItems::encode({i}).view().toByteArray()).array();
        return a.at(0).toObject();
    };
    // No choice is a third state beside true and false. It is stored by leaving the key out, and
    // writing false instead would turn it into a refusal.
    EXPECT_FALSE(keys(item).contains(QStringLiteral("agentAccess")));
    EXPECT_FALSE(roundTrip({item}).at(0).agentAccess.has_value());
    item.agentAccess = false;
    // A missing key gives an undefined value, which is not equal to false, so this also proves
    // that the key is there.
    EXPECT_EQ(keys(item).value(QStringLiteral("agentAccess")), QJsonValue(false));
    EXPECT_EQ(roundTrip({item}).at(0).agentAccess, std::optional<bool>(false));
}

TEST(VaultItem, ReaderAcceptsAnyKeyOrderLowerCaseIdsNullChoiceAndUnknownKeys)
{
    // Unknown keys sit both in the item and in its field, and one holds an array, so the reader
    // has to skip whole values and not just simple ones.
    const QByteArray json =
        R"([{"updated":1.25,"notes":"n","extra":[1,2],"agentAccess":null,"fields":[{"secret":true,"value":"v",)"
        R"("label":"l","id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","more":0}],"title":"t","kind":"note",)"
        R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e"}])";
    const auto items = VaultItems::decode(json);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    const VaultItem& i = items->at(0);
    EXPECT_EQ(i.id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(i.kind, VaultItem::Kind::note);
    EXPECT_EQ(i.title, QStringLiteral("t"));
    EXPECT_EQ(i.notes, QStringLiteral("n"));
    EXPECT_FALSE(i.agentAccess.has_value());
    // 1.25 seconds are 1250 ms, added to 978307200000.
    EXPECT_EQ(i.updated, QDateTime::fromMSecsSinceEpoch(978307201250LL, Qt::UTC));
    ASSERT_EQ(i.fields.size(), 1);
    EXPECT_TRUE(i.fields[0].secret);
    EXPECT_EQ(i.fields[0].value, QStringLiteral("v"));
}

TEST(VaultItem, OneBadElementMakesTheWholeListUnreadable)
{
    const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"login","title":"",)"
                            R"("fields":[],"notes":"","updated":0})";
    // The unchanged element must be readable first, or the refusals below would prove nothing
    // about the changes made to it.
    ASSERT_TRUE(VaultItems::decode(QByteArray("[" + good + "]")).has_value());
    // Puts a changed copy after a good element, so a refusal shows that the good one is not
    // returned alone. `from` must occur in `good` letter for letter, otherwise nothing is replaced
    // and the row tests nothing.
    const auto bad = [&](const char* from, const char* to) {
        QByteArray element = good;
        element.replace(from, to);
        return QByteArray("[" + good + "," + element + "]");
    };
    // Covers a kind that is unknown or a number, a missing title, null notes, a time given as
    // text, and fields that are not an array. Then come a field without "secret", ids that are
    // malformed or in braces, and an agent choice given as text. The last three are wrong as a
    // whole: an object, an array holding a number, and an array that is never closed.
    const QByteArray table[] = {
        bad(R"("kind":"login")", R"("kind":"password")"),
        bad(R"("kind":"login")", R"("kind":1)"),
        bad(R"("title":"",)", ""),
        bad(R"("notes":"")", R"("notes":null)"),
        bad(R"("updated":0)", R"("updated":"0")"),
        bad(R"("fields":[])", R"("fields":{})"),
        bad(R"("fields":[])", R"("fields":[{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","label":"a","value":"b"}])"),
        bad(R"("fields":[])", R"("fields":[{"id":"x","label":"a","value":"b","secret":false}])"),
        bad(R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")", R"("id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}")"),
        bad(R"("updated":0)", R"("updated":0,"agentAccess":"yes")"),
        "{}",
        "[1]",
        QByteArray("[" + good),
    };
    for (const QByteArray& json : table)
        EXPECT_FALSE(VaultItems::decode(json).has_value()) << json.constData();
}

TEST(VaultItem, LabelsStayAsCreatedWhenTheLanguageChanges)
{
    L10n::setLanguage(QStringLiteral("es"));
    const VaultItem item(VaultItem::Kind::login);
    L10n::setLanguage(QStringLiteral("en"));
    // The item was made in Spanish but is written and read while English is active, so a label
    // looked up again by language would come back changed.
    const VaultItem back = roundTrip({item}).value(0);
    // The language is shared by the whole process, so it is put back before the check for the
    // tests that follow.
    L10n::setLanguage(QStringLiteral("es"));
    EXPECT_EQ(back.fields.value(0).label, QStringLiteral("Usuario o correo"));
}

TEST(VaultItem, ReaderFollowsTheJsonGrammar)
{
    // Holds the keys that stay the same, so a row gives just the title and whatever comes after
    // it.
    const QByteArray head = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"note","fields":[],"notes":"",)";
    // `title` is raw JSON with its own quotes, and `rest` must close the object, as just the
    // bracket of the array is added. With "t" and the default the text ends in
    // "title":"t","updated":0}].
    auto element = [&](const QByteArray& title, const QByteArray& rest = R"("updated":0})") {
        return QByteArray(head + R"("title":)" + title + "," + rest + "]");
    };
    const struct
    {
        QByteArray json;
        std::optional<QString> title; // none: unreadable
    } table[] = {
        {element(R"("a\"b\\c\/d\b\f\n\r\t")"), QStringLiteral("a\"b\\c/d\b\f\n\r\t")},
        {element(R"("\u00f1\u00D1")"), QStringLiteral("ñÑ")},
        {element(R"("\ud83d\ude42")"), QStringLiteral("🙂")},
        {element("\"\xc3\xb1 raw\""), QStringLiteral("ñ raw")},
        {element(R"("\ud83d")"), std::nullopt},  // lone high surrogate
        {element(R"("\ude42x")"), std::nullopt}, // lone low surrogate
        {element(R"("\x")"), std::nullopt},
        {element(R"("\u12")"), std::nullopt},
        {element("\"tab\there\""), std::nullopt},    // raw control character
        {element("\"\xc3\""), std::nullopt},         // cut UTF-8
        {element("\"\xc0\xaf\""), std::nullopt},     // overlong
        {element("\"\xed\xa0\x80\""), std::nullopt}, // encoded surrogate
        {element("\"\xff\""), std::nullopt},
        {element(R"("t")", R"("updated":-1.5e2})"), QStringLiteral("t")},
        {element(R"("t")", R"("updated":01})"), std::nullopt},
        {element(R"("t")", R"("updated":1.})"), std::nullopt},
        {element(R"("t")", R"("updated":+1})"), std::nullopt},
        {element(R"("t")", R"("updated":.5})"), std::nullopt},
        {element(R"("t")", R"("updated":1e400})"), std::nullopt},
        {element(R"("t")", R"("updated":0,"x":{"a":[1,{"b":null}],"c":true}})"), QStringLiteral("t")},
        {element(R"("t")", R"("updated":0,"x":tru})"), std::nullopt},
        {element(R"("t")", R"("updated":0,})"), std::nullopt},
        {element(R"("t")", " \"updated\" :\n0 }\r\n"), QStringLiteral("t")},
        {element(R"("t")") + " x", std::nullopt}, // trailing text
        {element(R"("t")", R"("updated":0,"x":)" + QByteArray(100, '[') + QByteArray(100, ']') + "}"), std::nullopt},
        {element(R"("t")", R"("updated":0,"x":)" + QByteArray(20, '[') + QByteArray(20, ']') + "}"),
         QStringLiteral("t")},
    };
    // The number rows follow JSON and not C++: no leading zero, no plus sign, and digits on both
    // sides of the point. 1e400 is well formed but too large for a double, so it is refused too.
    for (const auto& row : table) {
        // Nesting has a limit even inside a key that is skipped: 20 more levels are read, 100 are
        // not. A reader that calls itself for each level could otherwise run out of stack.
        const auto items = VaultItems::decode(row.json);
        SCOPED_TRACE(row.json.toStdString());
        // Past this line both sides hold a value or neither does, so the title below can be read
        // without another check.
        ASSERT_EQ(items.has_value(), row.title.has_value());
        if (items) {
            EXPECT_EQ(items->value(0).title, *row.title);
        }
    }
    // White space may stand around the brackets and between them.
    EXPECT_TRUE(VaultItems::decode(" [ ] ").has_value());
    // Empty text is not an empty list, so a store with no content counts as unreadable.
    EXPECT_FALSE(VaultItems::decode("").has_value());
    // The array is complete, but the comma after it still makes the text invalid.
    EXPECT_FALSE(VaultItems::decode("[],").has_value());
}
