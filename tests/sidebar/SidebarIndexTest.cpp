// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SidebarSupport.h"
#include "sidebar/SidebarIndex.h"

using namespace Qt::StringLiterals;

namespace {

// Two overloads because the index hands out SessionRef handles, read with ->, while other lists
// hold SessionInfo values. Both reduce a list to its ids in order, so a comparison checks
// membership and order at once.
QStringList idsOf(const QList<SessionInfo>& sessions)
{
    QStringList out;
    for (const SessionInfo& s : sessions)
        out << s.id;
    return out;
}

QStringList idsOf(const QList<SessionRef>& sessions)
{
    QStringList out;
    for (const SessionRef& s : sessions)
        out << s->id;
    return out;
}

// The counts without the filters nobody counts under.
QHash<Filter, int> nonZero(const QHash<Filter, int>& counts)
{
    // QHash equality tells a missing key from a key that holds 0, so two hashes that agree on each
    // count could still compare unequal. Dropping the zeros on both sides leaves only real
    // differences.
    QHash<Filter, int> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() != 0)
            out.insert(it.key(), it.value());
    return out;
}

} // namespace

// The index follows the store's change sets: after every kind of change its
// list is the store's own filtered list, its counts are the sidebar's full
// counts, and its edits, played onto the rows it had, give the new rows.
class SidebarIndexTest : public SidebarStore
{
protected:
    // The test's own copy of the full list. A change edits it and then passes the whole of it to
    // list(), so positions in it shift after a removal.
    QList<SessionInfo> sessions;

    // Runs once from gtest and again for each query and filter pair in the first test, hence the
    // clear().
    void SetUp() override
    {
        SidebarStore::SetUp();
        sessions.clear();
        // Ten days back leaves room on both sides: the steps below add or move sessions to 3 and 2
        // days ago, which is later than these twelve, and to 20 days ago, which is earlier.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
        for (int i = 0; i < 12; ++i) {
            // For i = 5 this gives s05, claude (5 % 3 is 2), project p1, "petición 5 roja", five
            // hours after base. The odd i, six of them, hold the word roja that the query looks
            // for; each of the four projects gets three sessions.
            sessions << session(u"s%1"_s.arg(i, 2, 10, QLatin1Char('0')), i % 3 ? Source::claude : Source::codex,
                                u"/home/u/p%1"_s.arg(i % 4),
                                u"petición %1 %2"_s.arg(i).arg(i % 2 ? u"roja"_s : u"azul"_s), base.addSecs(i * 3600));
        }
        list(sessions);
    }

    // Takes a position in sessions, not an id, and publishes the whole list again, so the store
    // has to find out by itself which session differs.
    void replace(qsizetype i, const std::function<void(SessionInfo&)>& change)
    {
        change(sessions[i]);
        list(sessions);
    }
};

TEST_F(SidebarIndexTest, EveryKindOfChangeKeepsTheListAndTheCounts)
{
    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order and build on one another. Once s99 is added and s04 removed,
    // positions 0 to 3 are still s00 to s03, but position 4 is s05.
    const QList<Step> steps{
        {"a session comes",
         [&] {
             sessions << session(u"s99"_s, Source::claude, u"/home/u/nuevo"_s, u"petición roja nueva"_s,
                                 QDateTime::currentDateTimeUtc().addDays(-3));
             list(sessions);
         }},
        {"a session goes",
         [&] {
             sessions.removeAt(4);
             list(sessions);
         }},
        {"a prompt changes in place", [&] { replace(2, [](SessionInfo& s) { s.prompts << u"otra"_s; }); }},
        {"a session ends later and moves up",
         [&] { replace(0, [](SessionInfo& s) { s.end = QDateTime::currentDateTimeUtc().addDays(-2); }); }},
        {"a session leaves the query",
         [&] {
             // Position 1 is s01, whose text held roja. Both firstPrompt and prompts are replaced,
             // so no trace of the word stays behind to match.
             replace(1, [](SessionInfo& s) {
                 s.firstPrompt = u"nada"_s;
                 s.prompts = {u"nada"_s};
             });
         }},
        {"a pin moves a row to the top", [&] { setOrg(u"s05"_s, [](Org& o) { o.pinned = true; }); }},
        {"a tag and a status",
         [&] {
             setOrg(u"s07"_s, [](Org& o) {
                 // The same tag twice checks that the index counts a doubled tag just as
                 // Sidebar::counts does.
                 o.tags = {u"urgente"_s, u"urgente"_s};
                 o.status = Status::bloqueada;
                 o.statusSet = true;
             });
         }},
        {"archived leaves the list under all",
         [&] {
             setOrg(u"s09"_s, [](Org& o) {
                 o.status = Status::archivada;
                 o.statusSet = true;
             });
         }},
        {"several at once",
         [&] {
             // One change set with a removal, a change and an addition. With s00 gone, position 3
             // is s05, the pinned session, which gains the word roja; s98 is older than the rest.
             sessions.removeAt(0);
             sessions[3].prompts << u"roja"_s;
             sessions << session(u"s98"_s, Source::codex, u"/home/u/p1"_s, u"roja"_s,
                                 QDateTime::currentDateTimeUtc().addDays(-20));
             list(sessions);
         }},
        {"nothing changed", [&] { list(sessions); }},
    };
    // Two queries by three filters make six passes over the ten steps. Expected values come from
    // the store at each step instead of being written down, so organisation data left from an
    // earlier pass does not upset them.
    for (const QString& query : {QString(), u"roja"_s}) {
        for (const Filter& filter : {Filter::all(), Filter::ofProject(u"p1"_s), Filter::pinnedOnly()}) {
            // The last pass edited sessions, so the list starts afresh before the index is built
            // and the signal connected.
            SetUp();
            SidebarIndex index;
            index.rebuild(*store, filter, query);
            QStringList rows = idsOf(index.sessions());
            // Stays false after the first refusal, and && then skips further apply calls, so the
            // check after the step sees a refusal that happened inside the slot.
            bool applied = true;
            const QMetaObject::Connection c =
                QObject::connect(store.get(), &Store::changedSessions, [&](const SessionChanges& changes) {
                    QList<SidebarIndex::Edit> edits;
                    applied = applied && index.apply(*store, changes, &edits);
                    // Edits are played in order, and each row number refers to the list as the
                    // edits before it left it. From a, b, c, removing row 0 and inserting a at row
                    // 2 gives b, c, a.
                    for (const SidebarIndex::Edit& e : edits) {
                        switch (e.kind) {
                        case SidebarIndex::Edit::Kind::remove:
                            rows.removeAt(e.row);
                            break;
                        case SidebarIndex::Edit::Kind::insert:
                            rows.insert(e.row, e.session->id);
                            break;
                        case SidebarIndex::Edit::Kind::update:
                            // rows holds only ids, so an update leaves it as it is; it must name
                            // the row where that session already stands.
                            EXPECT_EQ(rows.at(e.row), e.session->id);
                            break;
                        }
                    }
                });
            for (const Step& step : steps) {
                SCOPED_TRACE(std::string(step.name) + " / query '" + query.toStdString() + "' / filter "
                             + std::to_string(int(filter.kind)));
                step.change();
                ASSERT_TRUE(applied);
                const QStringList expected = idsOf(store->filtered(filter, query));
                EXPECT_EQ(idsOf(index.sessions()), expected);
                EXPECT_EQ(rows, expected);
                // Sidebar::counts takes neither filter nor query, so the index must count the same
                // whatever it lists.
                EXPECT_EQ(nonZero(index.counts()), nonZero(Sidebar::counts(*store)));
                EXPECT_EQ(index.projects(), store->allProjects());
                EXPECT_EQ(index.total(), store->sessions().size());
                // An index made afresh from the list as it now stands (tags,
                // statuses, pins) counts the same.
                SidebarIndex fresh;
                fresh.rebuild(*store, filter, query);
                EXPECT_EQ(nonZero(fresh.counts()), nonZero(Sidebar::counts(*store)));
                EXPECT_EQ(fresh.projects(), store->allProjects());
                EXPECT_EQ(idsOf(fresh.sessions()), expected);
                // Typing a search and going back lists what the store's own
                // search lists at each key.
                for (const QString& typed : {u"roj"_s, u"petición roja"_s, u"p1"_s, query}) {
                    // The last text typed is the pass's own query, which leaves the index built
                    // for the list that the next step's edits apply to.
                    index.rebuild(*store, filter, typed);
                    EXPECT_EQ(idsOf(index.sessions()), idsOf(store->filtered(filter, typed))) << typed.toStdString();
                }
                rows = idsOf(index.sessions());
            }
            // The lambda refers to this pass's index, rows and applied, so the connection ends
            // before they go out of scope.
            QObject::disconnect(c);
        }
    }
}

TEST_F(SidebarIndexTest, OnlyTheChangedRowIsTouchedAndOtherQueriesKeepTheCounts)
{
    SidebarIndex index;
    index.rebuild(*store, Filter::all(), QString());
    const QHash<Filter, int> counts = index.counts();
    QList<SidebarIndex::Edit> edits;
    // A list compared with itself gives an empty change: apply accepts it and has no edits to
    // report.
    ASSERT_TRUE(index.apply(*store, SessionChanges::between(store->sessions(), store->sessions()), &edits));
    EXPECT_TRUE(edits.isEmpty());

    // A session the list shows: the home's organisation data, which earlier
    // tests of this process leave behind, may have archived others.
    QList<SessionInfo> after = store->sessions();
    ASSERT_FALSE(index.sessions().isEmpty());
    const QString shown = index.sessions().first()->id;
    const auto changed = std::find_if(after.begin(), after.end(), [&](const SessionInfo& s) { return s.id == shown; });
    ASSERT_NE(changed, after.end());
    changed->prompts << u"una más"_s;
    // The store still holds the old session here; the new prompt exists only in the copy and so in
    // the change set made from it.
    ASSERT_TRUE(index.apply(*store, SessionChanges::between(store->sessions(), after), &edits));
    // With no query a further prompt neither hides nor moves the session, so a single update in
    // place is enough.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].kind, SidebarIndex::Edit::Kind::update);
    EXPECT_EQ(edits[0].session->id, shown);

    // Only the listing depends on the query: the counts taken before the prompt was added still
    // hold under another one.
    index.rebuild(*store, Filter::all(), u"roja"_s);
    EXPECT_EQ(index.counts(), counts);
    EXPECT_TRUE(index.builtFor(Filter::all(), u"roja"_s));
    EXPECT_FALSE(index.builtFor(Filter::all(), QString()));
}

// Where a rebuild is the right answer the index says so and changes nothing.
TEST_F(SidebarIndexTest, GivesUpWhenARebuildIsRight)
{
    SidebarIndex index;
    // Before the first rebuild there is nothing to update, so even a change of one session is
    // refused.
    EXPECT_FALSE(index.apply(*store, SessionChanges::changedOne(sessions[0])));
    index.rebuild(*store, Filter::all(), QString());

    // A whole new list carries no records of its own: however short, it is
    // counted afresh.
    const SessionChanges whole = SessionChanges::allOf(store->sessions());
    EXPECT_FALSE(whole.isEmpty());
    EXPECT_FALSE(index.apply(*store, whole));
    EXPECT_TRUE(SessionChanges::allOf({}).isEmpty());

    // Most sessions changed at once.
    QList<SessionInfo> many = store->sessions();
    SessionChanges big;
    // Seventy additions against a list of twelve. The set is filled by hand: each id goes in
    // added, and its session in records under the same id.
    for (int i = 0; i < 70; ++i) {
        SessionInfo s = session(u"n%1"_s.arg(i), Source::claude, u"/home/u/x"_s, u"x"_s);
        big.added << s.id;
        big.records.insert(s.id, s);
    }
    EXPECT_FALSE(index.apply(*store, big));
    // The total has not moved, so the refusal came before any of the seventy was counted.
    EXPECT_EQ(index.total(), store->sessions().size());

    // A session's age crosses the day after which it no longer counts as
    // en curso: every count of that status may be wrong from then on.
    replace(11, [](SessionInfo& s) { s.end = QDateTime::currentDateTimeUtc().addSecs(-3600); });
    // This index is not connected to the store's signal and has not heard of the replaced session,
    // so it is invalidated and rebuilt by hand before apply is tried again.
    index.invalidate();
    index.rebuild(*store, Filter::all(), QString());
    EXPECT_TRUE(index.apply(*store, SessionChanges::changedOne(sessions[2])));
    // The same change that was just accepted, judged a day later: the session that ended one hour
    // ago is then 25 hours old. The null pointer shows that a caller may do without the edits.
    EXPECT_FALSE(index.apply(*store, SessionChanges::changedOne(sessions[2]), nullptr,
                             QDateTime::currentDateTimeUtc().addDays(1)));

    // A smart run takes its sessions out of the lists.
    SmartSession owner;
    owner.name = u"Ejecución"_s;
    owner.cwd = Sandbox::current().root();
    owner.claudeSessionIds << sessions[3].id;
    store->addSmart(new SmartRunner(owner));
    // The change names sessions[2], which the run does not own, and was accepted above. What makes
    // the index refuse now is the new run, not the session that changed.
    EXPECT_FALSE(index.apply(*store, SessionChanges::changedOne(sessions[2])));
}
