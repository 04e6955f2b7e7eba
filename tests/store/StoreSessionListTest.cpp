// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "Sandbox.h"
#include "store/SessionList.h"
#include "catalogue/Paths.h"

namespace {

// The time the tests count from, in UTC. It is handed to each call that needs the present, so ages
// such as "exactly 24 h old" come out the same on whatever day the tests run.
const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Gives a session a folder and a title derived from its id. Without an end it can still be dated,
// through mtime ten days before now. The accent in the title puts a non-ASCII letter into the
// search text of sessions that keep this title.
SessionInfo make(const QString& id, Source source = Source::claude, std::optional<QDateTime> end = std::nullopt)
{
    SessionInfo s;
    s.id = id;
    s.source = source;
    s.cwd = QStringLiteral("/work/") + id;
    s.aiTitle = QStringLiteral("Título ") + id;
    s.end = end;
    s.mtime = now.addDays(-10);
    return s;
}

// Keeps the order of the list, so comparing its result checks the order of the sessions as well as
// which ones were kept.
QStringList ids(const QList<SessionInfo>& list)
{
    QStringList out;
    for (const SessionInfo& s : list)
        out << s.id;
    return out;
}

} // namespace

// With no chosen status, the age of the end decides, and the limit is strict: 23 h gives enCurso,
// while exactly 86400 s already gives pendiente. An end in the future counts as recent, and a
// missing end gives pendiente.
TEST(SessionListTest, EffectiveStatus)
{
    // A choice counts through statusSet. Its case ended 60 s ago, which by age alone would be
    // enCurso, so terminada can come only from the choice.
    Org chosen;
    chosen.status = Status::terminada;
    chosen.statusSet = true;
    const struct
    {
        const char* what;
        std::optional<QDateTime> end;
        Org org;
        Status expected;
    } cases[] = {
        {"23 h old", now.addSecs(-23 * 3600), {}, Status::enCurso},
        {"exactly 24 h old", now.addSecs(-86400), {}, Status::pendiente},
        {"24 h and a bit", now.addSecs(-86401), {}, Status::pendiente},
        {"future end", now.addSecs(3600), {}, Status::enCurso},
        {"no end", std::nullopt, {}, Status::pendiente},
        {"chosen wins", now.addSecs(-60), chosen, Status::terminada},
    };
    for (const auto& c : cases) {
        SessionInfo s = make(QStringLiteral("s"), Source::claude, c.end);
        EXPECT_EQ(SessionList::effectiveStatus(s, c.org, now), c.expected) << c.what;
    }
}

TEST(SessionListTest, WhatEachFilterKeeps)
{
    Paths::resetForTesting();
    SessionInfo recent = make(QStringLiteral("recent"), Source::claude, now.addSecs(-60));
    SessionInfo archived = make(QStringLiteral("archived"), Source::codex);
    // Both this session and the chat have inOrigin false, yet onlyArchive is expected to keep this
    // one alone: a ChatGPT session is not reported as missing from its origin.
    SessionInfo gone = make(QStringLiteral("gone"), Source::claude);
    gone.inOrigin = false;
    SessionInfo chat = make(QStringLiteral("chat"), Source::chatgpt);
    chat.inOrigin = false;
    // The last three have no end and share one mtime, so their dates tie. Where two of them are
    // expected together, they stand in the order of this list.
    const QList<SessionInfo> sessions{recent, archived, gone, chat};
    Org arch;
    arch.status = Status::archivada;
    arch.statusSet = true;
    arch.pinned = true;
    arch.tags = {QStringLiteral("Cliente")};
    // Differs from the other tag only in its capital. The ofTag case for "Cliente" expects just
    // the archived session, so tags are compared with case.
    Org tagged;
    tagged.tags = {QStringLiteral("cliente")};
    const OrgMap org{{QStringLiteral("archived"), arch}, {QStringLiteral("gone"), tagged}};

    // The archived session is missing from Filter::all() but still reachable by its pin, its
    // status, its tag and its family. The pendiente sessions get that status by having no end.
    // "ChatGPT" works as a project name for the chat, in place of its folder /work/chat.
    const struct
    {
        Filter filter;
        QStringList expected;
    } cases[] = {
        {Filter::all(), {QStringLiteral("recent"), QStringLiteral("gone"), QStringLiteral("chat")}},
        {Filter::pinnedOnly(), {QStringLiteral("archived")}},
        {Filter::ofStatus(Status::archivada), {QStringLiteral("archived")}},
        {Filter::ofStatus(Status::enCurso), {QStringLiteral("recent")}},
        {Filter::ofStatus(Status::pendiente), {QStringLiteral("gone"), QStringLiteral("chat")}},
        {Filter::ofProject(QStringLiteral("/work/gone")), {QStringLiteral("gone")}},
        {Filter::ofProject(QStringLiteral("ChatGPT")), {QStringLiteral("chat")}},
        {Filter::ofTag(QStringLiteral("Cliente")), {QStringLiteral("archived")}},
        {Filter::onlyArchive(), {QStringLiteral("gone")}},
        {Filter::ofFamily(Family::claude), {QStringLiteral("recent"), QStringLiteral("gone")}},
        {Filter::ofFamily(Family::openai), {QStringLiteral("archived"), QStringLiteral("chat")}},
    };
    SessionList list;
    for (const auto& c : cases) {
        // The set of left-out ids and the search are both empty here, so the filter alone decides
        // what stays.
        QStringList got = ids(list.filtered(sessions, org, {}, c.filter, QString(), now));
        EXPECT_EQ(got, c.expected) << int(c.filter.kind) << " " << c.filter.text.toStdString();
    }
}

// The pinned c comes first although, at ten days, it is the oldest; the others follow by date: b
// (1 day), d (2), a (3). The smart session ended at now and would lead the unpinned ones, but its
// id is in the left-out set.
TEST(SessionListTest, PinnedFirstThenNewestAndSmartOwnedLeftOut)
{
    SessionInfo a = make(QStringLiteral("a"), Source::claude, now.addDays(-3));
    SessionInfo b = make(QStringLiteral("b"), Source::claude, now.addDays(-1));
    SessionInfo c = make(QStringLiteral("c"), Source::claude); // dated by mtime: 10 days
    SessionInfo d = make(QStringLiteral("d"), Source::codex, now.addDays(-2));
    SessionInfo smart = make(QStringLiteral("smart1"), Source::claude, now);
    Org pin;
    pin.pinned = true;
    const OrgMap org{{QStringLiteral("c"), pin}};
    SessionList list;
    EXPECT_EQ(ids(list.filtered({a, b, c, d, smart}, org, {QStringLiteral("smart1")}, Filter::all(), {}, now)),
              (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a")}));
    // Leaving a session out of the list is the work of filtered; allProjects takes no such set and
    // still reports the folder.
    EXPECT_TRUE(SessionList::allProjects({a, smart}).contains(QStringLiteral("/work/smart1")));
}

TEST(SessionListTest, TheFirstFewAreTheWholeOrdersFirstFewTiesIncluded)
{
    // Lists whose keys repeat a lot (a few pinned, a few dates), so ties
    // decide much of the order: the first n are the whole order's first n,
    // and the whole order is a stable sort's.
    // Dates 0: spread over every bit, negative ones included; -3: three
    // such dates.
    std::mt19937 rng(11);
    // A 64-bit generator, because the dates must fill a whole qint64; about half of them turn
    // negative in the cast. Both seeds are fixed, so a failing combination comes back on the next
    // run.
    std::mt19937_64 wide(12);
    for (const int size : {0, 1, 2, 7, 100, 1023, 1024, 3000, 10007}) {
        for (const int dates : {1, 3, 50, 0, -3}) {
            const qint64 far[] = {qint64(wide()), qint64(wide()), qint64(wide())};
            std::vector<SessionList::Listed> list;
            for (int i = 0; i < size; ++i) {
                // With dates at 1 each date is 0, so only the pin and the starting place decide
                // the order. With 50 the dates run from 0 to 49, and in a list of 10007 each
                // repeats about 200 times.
                const qint64 date = dates > 0    ? qint64(rng() % quint32(dates))
                                    : dates == 0 ? qint64(wide())
                                                 : far[rng() % 3];
                // The index is three times the position, so the two differ from the second element
                // on. An order that wrote positions instead of carrying the given indices along
                // would fail. About one element in five is pinned.
                list.push_back({qsizetype(i) * 3, rng() % 5 == 0, date});
            }
            std::vector<SessionList::Listed> stable = list;
            // The reference order: pinned first, then the later date. Two elements equal in both
            // compare false either way, and stable_sort then leaves them as they stood in the
            // list.
            std::stable_sort(stable.begin(), stable.end(), [](const auto& a, const auto& b) {
                return a.pinned != b.pinned ? a.pinned : a.date > b.date;
            });
            std::vector<SessionList::Listed> whole = list;
            SessionList::order(whole);
            // Stops at the end of the list, so asking for more than there is, such as 11 of 7,
            // compares the whole list.
            const auto indices = [](const std::vector<SessionList::Listed>& l, size_t n) {
                std::vector<qsizetype> out;
                for (size_t i = 0; i < std::min(n, l.size()); ++i)
                    out.push_back(l[i].index);
                return out;
            };
            ASSERT_EQ(indices(whole, whole.size()), indices(stable, stable.size())) << size << " " << dates;
            // For an empty list, size - 1 is -1 and is skipped below. The value 0 is a real case,
            // and so is size + 4, which asks for more than the list holds.
            for (const int first : {0, 1, 5, 80, size - 1, size, size + 4}) {
                if (first < 0)
                    continue;
                std::vector<SessionList::Listed> few = list;
                // With a count, order also cuts the vector down. The comparison takes all that is
                // left in few, so it must hold min(first, size) elements: none for 0, and 7 for a
                // list of 7 asked for 11.
                SessionList::order(few, first);
                EXPECT_EQ(indices(few, few.size()), indices(stable, size_t(first)))
                    << size << " " << dates << " " << first;
            }
        }
    }

    // Through the list: the first few of the sessions the extra rule keeps,
    // in the list's order.
    QList<SessionInfo> sessions;
    OrgMap org;
    // Dates fall on four days, so about ten sessions tie on each. The pinned ones are 0, 9, 18, 27
    // and 36, all multiples of 3 and therefore ChatGPT sessions, which the rule below turns away.
    // If listed counted to 6 before applying that rule, pinned sessions would use up places and
    // too few would come back.
    for (int i = 0; i < 40; ++i) {
        SessionInfo s =
            make(QStringLiteral("s%1").arg(i), i % 3 ? Source::claude : Source::chatgpt, now.addDays(-(i % 4)));
        s.prompts = {QStringLiteral("petición %1").arg(i)};
        sessions << s;
        if (i % 9 == 0)
            org[s.id].pinned = true;
    }
    const SessionList::Keeps tools = [](const SessionInfo& s) { return s.source != Source::chatgpt; };
    SessionList list;
    for (const QString& search : {QString(), QStringLiteral("petición"), QStringLiteral("petición 1")}) {
        QStringList expected;
        // The expected six are taken from the full filtered list, applying the rule first and
        // counting afterwards, which is the order of steps that listed has to match.
        for (const SessionInfo& s : list.filtered(sessions, org, {}, Filter::all(), search, now))
            if (s.source != Source::chatgpt && expected.size() < 6)
                expected << s.id;
        QStringList got;
        // A Listed holds a position in the list that was passed in, so it is read back through the
        // same, unchanged sessions.
        for (const SessionList::Listed& l : list.listed(sessions, org, {}, Filter::all(), search, 6, tools, now))
            got << sessions.at(l.index).id;
        EXPECT_EQ(got, expected) << search.toStdString();
    }
}

TEST(SessionListTest, ManySessionsAtOnceAnswerAsEachDoesOnItsOwn)
{
    // Enough sessions that they are searched on several threads, in parts:
    // words found early, deep in the last prompt, nowhere, not ASCII; two
    // listed sessions with one id and one text (they share an entry) and
    // two with one id and different texts. Before and after the entries
    // are built, and asked again: every session's answer is the lower-cased
    // text's, and the one it gets searched alone.
    std::mt19937 rng(7);
    const QStringList plain{QStringLiteral("lento"), QStringLiteral("Rápido"),  QStringLiteral("factura"),
                            QStringLiteral("PDF"),   QStringLiteral("ventana"), QStringLiteral("prueba")};
    // Adds words until the prompt has at least 300 characters. Forty of them give each session
    // more than 12000 characters to search.
    const auto prompt = [&] {
        QString p;
        while (p.size() < 300)
            p += plain.at(qsizetype(rng() % quint32(plain.size()))) + QLatin1Char(' ');
        return p;
    };
    QList<SessionInfo> sessions;
    OrgMap org;
    for (int i = 0; i < 700; ++i) {
        SessionInfo s = make(QStringLiteral("s%1").arg(i));
        for (int k = 0; k < 40; ++k)
            s.prompts << prompt();
        // Puts the rare word at the very end of the text of 54 sessions, so it is reached only
        // after all the filler. It is in capitals, while the queries are in small letters.
        if (i % 13 == 0)
            s.prompts.last() += QStringLiteral(" ZAFIRO");
        if (i % 17 == 0)
            s.prompts[i % 40] += QStringLiteral(" Ñandú en İstanbul, Straße");
        // These 14 sessions hold the word in their notes, which belong to the Org and not to the
        // session, so a search that read the prompts alone would miss those not marked above.
        if (i % 50 == 0)
            org[s.id].notes = QStringLiteral("zafiro en la nota");
        sessions << s;
    }
    // Copies, not references, since appending may move the list's elements. Session 26 is a
    // multiple of 13 and holds "zafiro". Session 34 is a multiple of 17 and holds "Ñandú" but not
    // "zafiro", so once the copy's prompts are replaced the two sessions with id s34 give opposite
    // answers to both words.
    const SessionInfo twin = sessions.at(26), other = sessions.at(34);
    sessions << twin;  // one id, one text
    sessions << other; // one id, another text
    sessions.last().prompts = {QStringLiteral("solo zafiro")};
    // Lower-casing keeps ß, so "straße" is found and "strasse" is not. A capital dotted İ becomes
    // i followed by U+0307, hence the spelling of that query. In "nadie-tiene-esto lento" one
    // piece is common and the other is nowhere, so no session may match.
    const char* const queries[] = {"zafiro", "zafiro lento",           "rápido pdf",
                                   "ñandú",  "i\u0307stanbul",         "strasse",
                                   "straße", "nadie-tiene-esto lento", "zafiro ventana"};
    SessionList list;
    std::vector<const SessionInfo*> all;
    // The pointers stay valid only as long as the list is not changed, so it must be complete by
    // now.
    for (const SessionInfo& s : std::as_const(sessions))
        all.push_back(&s);
    QStringList texts;
    // Computed once, because neither the sessions nor the org change between the stages below.
    for (const SessionInfo* s : all)
        texts << SearchIndex::searchText(*s, org.value(s->id));
    const auto checkAll = [&](const char* stage) {
        for (const char* q : queries) {
            const QStringList pieces = SessionList::queryPieces(QString::fromUtf8(q));
            const std::vector<char> got = list.matching(all, org, pieces);
            ASSERT_EQ(got.size(), all.size());
            for (size_t i = 0; i < all.size(); ++i) {
                const QString& text = texts.at(qsizetype(i));
                const bool expected =
                    std::all_of(pieces.begin(), pieces.end(), [&](const QString& p) { return text.contains(p); });
                ASSERT_EQ(bool(got[i]), expected) << stage << " / " << q << " / " << i;
                // One session in seven is also asked alone, and so are the last two, which are the
                // ones with repeated ids. The answer for a session must not depend on the others
                // searched with it.
                if (i % 7 == 0 || i + 2 >= all.size()) {
                    ASSERT_EQ(bool(list.matching({all[i]}, org, pieces).front()), expected) << stage << " / " << i;
                }
            }
        }
    };
    checkAll("searched in place");
    // missing names the sessions that still lack an entry, build makes entries for them from the
    // same org, and adopt takes them into the index that the next searches use.
    list.index().adopt(SearchIndex::build(list.index().missing(sessions), org));
    checkAll("entries built ahead");
    checkAll("entries built ahead, asked again");
}

TEST(SessionListTest, LongSessionsAnswerWhereverTheWordFirstStands)
{
    // Long sessions (300 prompts, some with tags) whose filler shares no
    // trigram with the words looked for, each word put once in a chosen
    // place: the name, the notes, a tag, the first, a middle and the last
    // prompt, the prompts around the 255th part; a word whose trigrams
    // all stand earlier, apart; a word split by the line feed between two
    // prompts; words that are not ASCII, one in a prompt lower-cased whole;
    // words of one and two characters. Typed key by key, then in reverse,
    // before and after the entries are built: every answer is the
    // lower-cased text's and the one the session gets searched alone.
    const QStringList filler{QStringLiteral("beca"), QStringLiteral("DOBO"), QStringLiteral("cuba"),
                             QStringLiteral("debe"), QStringLiteral("coda"), QStringLiteral("boca")};
    std::mt19937 rng(11);
    const auto prompt = [&] {
        QString p;
        while (p.size() < 120)
            p += filler.at(qsizetype(rng() % quint32(filler.size()))) + QLatin1Char(' ');
        return p;
    };
    QList<SessionInfo> sessions;
    OrgMap org;
    // Fills the session first and lets place change it afterwards, so place can count on all 300
    // prompts being there. The id comes from the current size, so the session added n-th, from
    // zero, is s<n> and stands at position n; the checks on texts below rely on that.
    const auto add = [&](const std::function<void(SessionInfo&, Org&)>& place) {
        SessionInfo s = make(QStringLiteral("s%1").arg(sessions.size()));
        // Replaces the title from make with filler, so the title brings in no other words.
        s.aiTitle = prompt();
        s.cwd = QStringLiteral("/obra/") + s.id;
        for (int k = 0; k < 300; ++k)
            s.prompts << prompt();
        Org o;
        if (sessions.size() % 3 == 1)
            o.tags = {QStringLiteral("beca"), QStringLiteral("coda")};
        place(s, o);
        org.insert(s.id, o);
        sessions << s;
    };
    // The returned function captures by value and so owns its copy of the word after this call has
    // ended. Position 40 is inside any prompt, as each has at least 120 characters, and the spaces
    // keep the word apart from the filler.
    const auto inPrompt = [&](int k, const QString& word) {
        return [=](SessionInfo& s, Org&) { s.prompts[k].insert(40, QLatin1Char(' ') + word + QLatin1Char(' ')); };
    };
    add([](SessionInfo&, Org& o) { o.name = QStringLiteral("Zafiro"); });
    add([](SessionInfo&, Org& o) { o.notes = QStringLiteral("el ZAFIRO"); });
    add([](SessionInfo&, Org& o) { o.tags << QStringLiteral("zafiro"); });
    // A session without tags has five parts before its first prompt, as the string at the end of
    // TwoListedSessionsWithOneIdAreSearchedEachInItsOwnText shows. Prompt 250 is then part 255
    // counted from zero, and 248 to 252 cover both sides of it.
    for (const int k : {0, 1, 40, 248, 249, 250, 251, 252, 299})
        add(inPrompt(k, QStringLiteral("Zafiro")));
    add([](SessionInfo& s, Org&) { // every trigram early, the word itself late
        // The trigrams of "zafiro" are zaf, afi, fir and iro. They are all met by prompt 30, so a
        // search that stopped where the trigrams first appear would miss the word in prompt 290.
        s.prompts[10] += QStringLiteral(" zaf");
        s.prompts[20] += QStringLiteral(" afi");
        s.prompts[30] += QStringLiteral(" fir iro");
        s.prompts[290] += QStringLiteral(" zafiro");
    });
    add([](SessionInfo& s, Org&) { // every trigram, never the word
        // Here the same four trigrams are present but the word is not. Trigrams can rule a session
        // out, but they cannot prove a match; the text itself has to be compared.
        s.prompts[0] += QStringLiteral(" zaf afi");
        s.prompts[299] += QStringLiteral(" fir iro");
    });
    add([](SessionInfo& s, Org&) { // split by the line feed between two prompts
        // The text holds "zafi", a line feed and "ro". That matches the typed "zafi\nro" further
        // down, but not "zafiro".
        s.prompts[59] += QStringLiteral(" zafi");
        s.prompts[60].prepend(QStringLiteral("ro "));
    });
    add(inPrompt(120, QStringLiteral("Ñandú")));
    // The İ grows from one character to two when lower-cased, so the "zafiro" after it stands one
    // place further on in the lower-cased text than in the prompt.
    add(inPrompt(270, QStringLiteral("İstanbul zafiro")));
    // "zf" and "ñ" are too short to contain a trigram, so they have to be found without one.
    add(inPrompt(253, QStringLiteral("zf ñ")));
    add(inPrompt(5, QStringLiteral("ñandú")));
    // Makes this the one session with both words of "ñandú zafiro", the first in prompt 5 and the
    // second in prompt 280. The earlier session with "Ñandú" has only one of them and must not
    // match.
    sessions.last().prompts[280] += QStringLiteral(" Zafiro");

    QStringList typed;
    // Each query is cut to every length from one character up: "zafiro" gives z, za, zaf and so
    // on. The first cut of the dotted query is a bare i, without its U+0307.
    for (const QString& query : {QStringLiteral("zafiro"), QStringLiteral("afiro"), QStringLiteral("ñandú zafiro"),
                                 QStringLiteral("i\u0307stanbul"), QStringLiteral("istanbul"), QStringLiteral("zf"),
                                 QStringLiteral("fir iro")}) {
        for (qsizetype i = 1; i <= query.size(); ++i)
            typed << query.left(i);
    }
    // A line feed does not separate pieces, so the first of these is one piece that spans two
    // prompts. "ro beca" is two pieces, and "nadie" stands in no session.
    typed << QStringLiteral("zafi\nro") << QStringLiteral("ro beca") << QStringLiteral("nadie");
    SessionList list;
    QStringList texts;
    for (const SessionInfo& s : std::as_const(sessions))
        texts << SearchIndex::searchText(s, org.value(s.id));
    const auto checkAll = [&](const char* stage, bool backwards) {
        for (qsizetype q = 0; q < typed.size(); ++q) {
            // Backwards, "zafiro" is asked before "zafir", so anything kept from the longer word
            // must not spoil the answer for the shorter one.
            const QString& query = typed.at(backwards ? typed.size() - 1 - q : q);
            const QStringList pieces = SessionList::queryPieces(query);
            std::vector<const SessionInfo*> all;
            for (const SessionInfo& s : std::as_const(sessions))
                all.push_back(&s);
            const std::vector<char> got = list.matching(all, org, pieces);
            for (qsizetype i = 0; i < sessions.size(); ++i) {
                const bool expected = std::all_of(pieces.begin(), pieces.end(),
                                                  [&](const QString& p) { return texts.at(i).contains(p); });
                ASSERT_EQ(bool(got[size_t(i)]), expected) << stage << " / " << query.toStdString() << " / " << i;
                ASSERT_EQ(bool(list.matching({all[size_t(i)]}, org, pieces).front()), expected)
                    << stage << " / alone / " << query.toStdString() << " / " << i;
            }
        }
    };
    // Each word is found in the place it was put (a check on the table).
    ASSERT_TRUE(texts.at(11).contains(QStringLiteral("zafiro")));
    // Position 11 is the session with the word in its last prompt, and position 13 is the one with
    // all the trigrams but not the word. Adding a session before these would shift both numbers.
    ASSERT_FALSE(texts.at(13).contains(QStringLiteral("zafiro")));
    checkAll("searched in place", false);
    list.index().adopt(SearchIndex::build(list.index().missing(sessions), org));
    // Each session has its own id here, so there is one entry for each.
    ASSERT_EQ(list.index().size(), sessions.size());
    checkAll("entries built ahead", false);
    checkAll("entries built ahead, in reverse", true);
    checkAll("entries built ahead, asked again", false);
}

TEST(SessionListTest, SearchLooksForEveryWordAnywhere)
{
    SessionInfo s = make(QStringLiteral("s"));
    s.cwd = QStringLiteral("/home/u/Proyectos/Facturación");
    s.prompts = {QStringLiteral("Arregla el EXPORTADOR de PDF"), QStringLiteral("luego los tests")};
    SessionInfo other = make(QStringLiteral("other"));
    other.prompts = {QStringLiteral("exportador")};
    Org o;
    o.notes = QStringLiteral("Cliente\tprincipal");
    o.tags = {QStringLiteral("Urgente")};
    const OrgMap org{{QStringLiteral("s"), o}};
    const QList<SessionInfo> sessions{s, other};
    // Spaces separate the pieces, while tabs and line feeds are dropped only at the ends of the
    // search. Each piece may stand in a different part: "urgente TESTS" is met by a tag and by the
    // second prompt. A search of blanks has no pieces and keeps every session.
    const struct
    {
        const char* search;
        QStringList expected;
    } cases[] = {
        {"  PDF   exportador ", {QStringLiteral("s")}},
        {"exportador", {QStringLiteral("s"), QStringLiteral("other")}},
        {"urgente TESTS", {QStringLiteral("s")}},
        {"facturación", {QStringLiteral("s")}}, // found in the folder path only
        {"\t facturación \t", {QStringLiteral("s")}},
        {"cliente\tprincipal", {QStringLiteral("s")}}, // a tab stays inside the word
        {"cliente principal", {QStringLiteral("s")}},  // two words, both in the notes
        {"principal\tcliente", {}},                    // the order inside one word counts
        {"pdf\nluego", {QStringLiteral("s")}},         // prompts are joined with line feeds
        {"TÍTULO other", {QStringLiteral("other")}},
        {"zzz", {}},
        {"ex", {QStringLiteral("s"), QStringLiteral("other")}},
        {"   ", {QStringLiteral("s"), QStringLiteral("other")}},
    };
    // One list serves all the cases, so each search after the first also runs with whatever the
    // earlier ones left in the index.
    SessionList list;
    for (const auto& c : cases) {
        QStringList got = ids(list.filtered(sessions, org, {}, Filter::all(), QString::fromUtf8(c.search), now));
        // Both sides are sorted, because this test is about which sessions match and not about
        // their order.
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected) << c.search;
    }
}

// The same list is used throughout and is never told of a change. Notes, prompts and name change
// in turn between searches, and each search has to notice by itself that what it kept no longer
// fits.
TEST(SessionListTest, CachedSearchTextFollowsChanges)
{
    SessionInfo s = make(QStringLiteral("s"));
    s.prompts = {QStringLiteral("uno")};
    OrgMap org;
    SessionList list;
    EXPECT_TRUE(list.filtered({s}, org, {}, Filter::all(), QStringLiteral("nota"), now).isEmpty());
    org[QStringLiteral("s")].notes = QStringLiteral("Una NOTA");
    EXPECT_EQ(list.filtered({s}, org, {}, Filter::all(), QStringLiteral("nota"), now).size(), 1);
    s.prompts << QStringLiteral("Segundo mensaje");
    EXPECT_EQ(list.filtered({s}, org, {}, Filter::all(), QStringLiteral("segundo"), now).size(), 1);
    org[QStringLiteral("s")].name = QStringLiteral("Nombre propio");
    EXPECT_EQ(list.filtered({s}, org, {}, Filter::all(), QStringLiteral("propio"), now).size(), 1);
    // After three changes there is still one entry: a changed session replaces its own instead of
    // adding another.
    EXPECT_EQ(list.index().size(), 1);
    // retain keeps the entries of the sessions it is given, so an empty list empties the index.
    list.index().retain({});
    EXPECT_EQ(list.index().size(), 0);
}

// Runs of white space become one space and the ends are trimmed, with the line feed and the
// no-break space U+00A0 counted as white space. An empty result means there is no name of its own:
// nothing was left, or what was left equals the original title.
TEST(SessionListTest, CustomNames)
{
    const struct
    {
        const char* typed;
        const char* original;
        const char* expected;
    } cases[] = {
        {"  Mi   sesión  nueva ", "Título", "Mi sesión nueva"},
        {"Título", "Título", ""},
        {"  Título\n", "Título", ""},
        {" \t\n ", "Título", ""},
        {"dos\nlíneas\u00a0y", "x", "dos líneas y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionList::customName(QString::fromUtf8(c.typed), QString::fromUtf8(c.original)),
                  QString::fromUtf8(c.expected))
            << c.typed;
}

TEST(SessionListTest, TagsAndProjectsDistinctAndSorted)
{
    Org a, b;
    a.tags = {QStringLiteral("zeta"), QStringLiteral("alfa")};
    b.tags = {QStringLiteral("alfa"), QStringLiteral("Beta")};
    // "Beta" comes before "alfa" because a capital B (U+0042) sorts before a small a (U+0061): the
    // order goes by character code, not by alphabet. The shared "alfa" is listed once.
    EXPECT_EQ(SessionList::allTags({{QStringLiteral("1"), a}, {QStringLiteral("2"), b}}),
              (QStringList{QStringLiteral("Beta"), QStringLiteral("alfa"), QStringLiteral("zeta")}));
    EXPECT_EQ(
        SessionList::allProjects({make(QStringLiteral("b")), make(QStringLiteral("a")), make(QStringLiteral("b"))}),
        (QStringList{QStringLiteral("/work/a"), QStringLiteral("/work/b")}));
}

TEST(SessionListTest, WordsAreFoundAtEveryPosition)
{
    // Every offset and text length around the widths the search tests at
    // once, with words of one to five characters, ASCII and not.
    SessionList list;
    const QStringList words{QStringLiteral("q"), QStringLiteral("qz"), QStringLiteral("qzx"), QStringLiteral("ñú"),
                            QStringLiteral("qzxwv")};
    for (const QString& word : words) {
        // For each word this gives 1 + 2 + ... + 40 = 820 placements, from an empty filler to 39
        // letters, with the word at the start, at the end and everywhere between.
        for (int length = 0; length < 40; ++length) {
            for (int at = 0; at <= length; ++at) {
                // The id is the same on each round while the prompt differs, so an entry kept from
                // the round before must not answer for this one.
                SessionInfo s = make(QStringLiteral("s"));
                s.aiTitle = QStringLiteral("t");
                s.cwd = QString();
                QString prompt(length, u'a');
                // Inserted in capitals and searched in small letters, so finding it also needs the
                // lower-casing, for "ÑÚ" as well.
                prompt.insert(at, word.toUpper());
                s.prompts = {prompt};
                ASSERT_EQ(list.filtered({s}, {}, {}, Filter::all(), word, now).size(), 1)
                    << word.toStdString() << " " << length << " " << at;
                QString broken = word;
                // A near miss: "qzx" becomes "qzb" and, with the k added below, "qzbk". It begins
                // like the word in the text, so comparing only the first characters would report a
                // false match.
                broken[broken.size() - 1] = u'b';
                ASSERT_EQ(list.filtered({s}, {}, {}, Filter::all(), broken + QStringLiteral("k"), now).size(), 0)
                    << word.toStdString() << " " << length << " " << at;
            }
        }
    }
}

TEST(SessionListTest, EntriesBuiltAheadAreTakenInAndStillChecked)
{
    SessionInfo a = make(QStringLiteral("a")), b = make(QStringLiteral("b"));
    a.prompts = {QStringLiteral("Alfa")};
    b.prompts = {QStringLiteral("Beta")};
    OrgMap org;
    org[QStringLiteral("a")].notes = QStringLiteral("nota vieja");
    SessionList list;
    EXPECT_EQ(list.index().missing({a, b}).size(), 2);
    SearchIndex::Built built = SearchIndex::build({a, b}, org);
    // The built entries are moved into the index, so built is not used again afterwards.
    list.index().adopt(std::move(built));
    EXPECT_EQ(list.index().size(), 2);
    EXPECT_TRUE(list.index().missing({a, b}).isEmpty());
    EXPECT_EQ(ids(list.filtered({a, b}, org, {}, Filter::all(), QStringLiteral("vieja"), now)),
              QStringList{QStringLiteral("a")});
    // The notes changed after the entry was built: the entry notices.
    org[QStringLiteral("a")].notes = QStringLiteral("nota nueva");
    // The adopted entry still holds "nota vieja", so this search must compare it with the current
    // org before trusting it. The next one checks that the new notes are found as well.
    EXPECT_TRUE(list.filtered({a, b}, org, {}, Filter::all(), QStringLiteral("vieja"), now).isEmpty());
    EXPECT_EQ(list.filtered({a, b}, org, {}, Filter::all(), QStringLiteral("nueva"), now).size(), 1);
}

TEST(SessionListTest, TwoListedSessionsWithOneIdAreSearchedEachInItsOwnText)
{
    // The same conversation id can stand for two files (a Claude log copied
    // to another project folder); each is searched in its own prompts.
    SessionInfo a = make(QStringLiteral("same")), b = make(QStringLiteral("same"));
    a.prompts = {QStringLiteral("Primera copia")};
    b.prompts = {QStringLiteral("Segunda copia")};
    b.cwd = QStringLiteral("/otra");
    SessionList list;
    for (int round = 0; round < 2; ++round) { // built afresh, then from the kept entry
        const QList<SessionInfo> first = list.filtered({a, b}, {}, {}, Filter::all(), QStringLiteral("primera"), now);
        ASSERT_EQ(first.size(), 1);
        // The ids are equal, so the prompts here and the folder below are what tell which of the
        // two sessions was returned.
        EXPECT_EQ(first[0].prompts, a.prompts);
        const QList<SessionInfo> second = list.filtered({a, b}, {}, {}, Filter::all(), QStringLiteral("segunda"), now);
        ASSERT_EQ(second.size(), 1);
        EXPECT_EQ(second[0].cwd, QStringLiteral("/otra"));
        EXPECT_EQ(list.filtered({a, b}, {}, {}, Filter::all(), QStringLiteral("copia"), now).size(), 2);
    }
    // Fixes the exact layout for a session with an empty Org: the title twice, the folder, two
    // empty lines and then the prompt, all lower-cased and joined with line feeds.
    EXPECT_EQ(SearchIndex::searchText(b, Org()), QStringLiteral("título same\ntítulo same\n/otra\n\n\nsegunda copia"));
}

TEST(SessionListTest, TheSearchAnswersAsTheLowerCasedTextDoes)
{
    // Texts whose characters lower-case one by one and texts with one that
    // does not (a dotted capital I, a surrogate pair), against words in
    // either case, across the line feed that joins two prompts: found
    // exactly when the lower-cased search text holds every piece.
    const QStringList texts{
        QStringLiteral("ÁRBOL Ñandú en la Facturación"), QStringLiteral("İstanbul y Izmir"),
        QStringLiteral("KELVIN \u212A grados"),          QStringLiteral("ΟΔΟΣ οδός"),
        QStringLiteral("\U00010400 Deseret ABC"),        QStringLiteral("Straße STRASSE \u01C5 dz"),
    };
    // Accents count, so "facturacion" does not find "Facturación". The Kelvin sign U+212A
    // lower-cases to a plain k, and U+01C5 to U+01C6. U+10400, a surrogate pair in UTF-16, becomes
    // U+10428. "strasse" can match STRASSE but not Straße.
    const QStringList words{
        QStringLiteral("árbol"),
        QStringLiteral("ÁRBOL ñandú"),
        QStringLiteral("facturacion"),
        QStringLiteral("i\u0307stanbul"),
        QStringLiteral("istanbul"),
        QStringLiteral("izmir"),
        QStringLiteral("k grados"),
        QStringLiteral("kelvin"),
        QStringLiteral("οδοσ"),
        QStringLiteral("οδός"),
        QStringLiteral("\U00010428"),
        QStringLiteral("deseret abc"),
        QStringLiteral("ß"),
        QStringLiteral("strasse"),
        QStringLiteral("\u01C6"),
        QStringLiteral("grados\nsegunda"),
        QStringLiteral("abc\nsegunda línea"),
        QStringLiteral("z\nsegunda"),
        QStringLiteral("línea"),
        QStringLiteral("zz"),
    };
    for (const QString& text : texts) {
        SessionInfo s = make(QStringLiteral("s"));
        s.prompts = {text, QStringLiteral("Segunda LÍNEA")};
        const QString lowered = SearchIndex::searchText(s, Org());
        // A new list for each text, since the id is the same in all of them; otherwise the first
        // round would start with the entry of the text before.
        SessionList list;
        for (int round = 0; round < 2; ++round) { // built afresh, then from the kept entry
            for (const QString& word : words) {
                const QStringList pieces = SessionList::queryPieces(word);
                // The expected answer is worked out from the lower-cased text and not written by
                // hand, so the test asks that the search agree with searchText, whatever that
                // makes of a letter such as the Greek sigma.
                const bool expected =
                    std::all_of(pieces.begin(), pieces.end(), [&](const QString& p) { return lowered.contains(p); });
                EXPECT_EQ(list.filtered({s}, {}, {}, Filter::all(), word, now).size(), expected ? 1 : 0)
                    << text.toStdString() << " / " << word.toStdString();
            }
        }
    }
}

TEST(SessionListTest, KeyByKeyTheSearchKeepsAnsweringAsTheLowerCasedTextDoes)
{
    // Words typed one key at a time, taken back and typed again, over more
    // sessions than a search builds entries for: first searched in the
    // sessions' own strings, then through entries built ahead (which
    // remember where each word was found), then after some sessions and
    // notes changed. Every answer is the lower-cased text's.
    const QStringList vocabulary{
        QStringLiteral("Factura"), QStringLiteral("FACTURACIÓN"),  QStringLiteral("İstanbul"),
        QStringLiteral("straße"),  QStringLiteral("\U0001F600ok"), QStringLiteral("\u212Aelvin"),
        QStringLiteral("año"),     QStringLiteral("\U00010400x"),  QStringLiteral("fact"),
    };
    std::mt19937 rng(5);
    QList<SessionInfo> sessions;
    OrgMap org;
    const auto prompt = [&] {
        QString p;
        for (int w = 0; w < 6; ++w)
            p += vocabulary.at(qsizetype(rng() % quint32(vocabulary.size()))) + QLatin1Char(' ');
        return p;
    };
    for (int i = 0; i < 48; ++i) {
        SessionInfo s = make(QStringLiteral("s%1").arg(i));
        // Between one and five prompts, so the sessions differ in length: session 0 has one and
        // session 4 has five.
        for (int k = 0; k < 1 + i % 5; ++k)
            s.prompts << prompt();
        sessions << s;
        if (i % 7 == 0)
            org[s.id].notes = prompt();
    }
    QStringList typed;
    for (const QString& query : {QStringLiteral("FACTURACIÓN año"), QStringLiteral("i\u0307stanbul"),
                                 QStringLiteral("kelvin \U0001F600ok"), QStringLiteral("strasse ß")}) {
        // Cuts go by UTF-16 unit, so the eighth cut of the query with the emoji ends in half a
        // surrogate pair. The search and the reference must agree even on that.
        for (qsizetype i = 1; i <= query.size(); ++i)
            typed << query.left(i);
        // Taking back goes two characters at a time: after the nine of "strasse ß" come the cuts
        // of 8, 6, 4 and 2.
        for (qsizetype i = query.size() - 1; i > 0; i -= 2)
            typed << query.left(i);
    }
    SessionList list;
    const auto checkAll = [&](const char* stage, bool backwards = false) {
        for (qsizetype q = 0; q < typed.size(); ++q) {
            const QString& query = typed.at(backwards ? typed.size() - 1 - q : q);
            const QStringList pieces = SessionList::queryPieces(query);
            QStringList expected;
            for (const SessionInfo& s : sessions) {
                // Worked out afresh on each call, because sessions and notes change between the
                // stages and a text kept from before would be out of date.
                const QString lowered = SearchIndex::searchText(s, org.value(s.id));
                if (std::all_of(pieces.begin(), pieces.end(), [&](const QString& p) { return lowered.contains(p); }))
                    expected << s.id;
            }
            QStringList got = ids(list.filtered(sessions, org, {}, Filter::all(), query, now));
            // filtered returns its own order, by pin and date, so both sides are sorted and only
            // the ids are compared.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(got, expected) << stage << " / " << query.toStdString();
        }
    };
    checkAll("searched in place");
    list.index().adopt(SearchIndex::build(list.index().missing(sessions), org));
    ASSERT_EQ(list.index().size(), sessions.size());
    checkAll("entries built ahead");
    checkAll("entries built ahead, asked again");
    // Ten sessions, 0 to 45 in steps of five, get new prompts under their old ids, so their
    // entries no longer match their texts.
    for (int i = 0; i < 48; i += 5)
        sessions[i].prompts = {prompt(), prompt()};
    // Session 3 is not among those ten and had no notes before, so the notes are its only change:
    // the entry has to be checked against the org as well as the session.
    org[QStringLiteral("s3")].notes = QStringLiteral("Straße nueva");
    // Backwards: the last words asked for come first, so what the changed
    // sessions' entries remembered of them would be used.
    checkAll("some sessions changed", true);
    checkAll("some sessions changed, asked again");
}
