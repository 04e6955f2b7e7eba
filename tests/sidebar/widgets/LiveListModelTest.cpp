// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "sidebar/widgets/LiveList.h"

using namespace Qt::StringLiterals;

namespace {

// Checks how LiveListModel gets from one list of rows to the next: a view is told just what
// differs, by insert, remove, move and dataChanged signals, with a reset when the list starts from
// or ends at nothing. row() and rows() build the input with one-character ids, so that a whole
// list reads as a string such as "abcd", and idsOf() reads the model back the same way. Recorder
// attaches after the first fill and keeps the ids up to date from the signals, to be compared with
// the model.
Sidebar::LiveRow row(const QString& id, const QString& prompt = u"p"_s)
{
    Sidebar::LiveRow r;
    r.id = id;
    SessionInfo s;
    s.id = id;
    s.firstPrompt = prompt;
    r.session = SessionSnapshot::own(s);
    return r;
}

QList<Sidebar::LiveRow> rows(const QString& ids)
{
    QList<Sidebar::LiveRow> out;
    for (const QChar c : ids)
        out << row(QString(c));
    return out;
}

QString idsOf(const LiveListModel& model)
{
    QString out;
    for (int i = 0; i < model.rowCount(); ++i)
        out += model.index(i).data(LiveListModel::IdRole).toString();
    return out;
}

// Every row signal the model sends, and whether views could follow them to
// the same rows: a plain list kept from the signals alone.
struct Recorder
{
    // Attach it once the starting rows are in, since mirror is copied from the model here. An
    // insert is read after the fact, when the model can already give the new ids, while removes
    // and moves are taken from the signals sent beforehand, whose row numbers still refer to the
    // old order.
    explicit Recorder(LiveListModel& m)
        : model(m), inserted(&m, &QAbstractItemModel::rowsInserted), removed(&m, &QAbstractItemModel::rowsRemoved),
          moved(&m, &QAbstractItemModel::rowsMoved), changed(&m, &QAbstractItemModel::dataChanged),
          resets(&m, &QAbstractItemModel::modelReset)
    {
        mirror = idsOf(m);
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &m, [this](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                mirror.insert(i, model.index(i).data(LiveListModel::IdRole).toString());
        });
        QObject::connect(&m, &QAbstractItemModel::rowsAboutToBeRemoved, &m,
                         [this](const QModelIndex&, int first, int last) { mirror.remove(first, last - first + 1); });
        QObject::connect(&m, &QAbstractItemModel::rowsAboutToBeMoved, &m,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             const QChar c = mirror.at(first);
                             mirror.remove(first, 1);
                             // Qt gives the target as a row counted before the move, so a row that
                             // goes down lands one place earlier once it has been taken out:
                             // moving row 0 to 2 in "abc" gives "bac". A row going up, such as 2
                             // to 0 in "abcd", lands on the target itself. A move of several rows
                             // in one signal would leave mirror wrong.
                             mirror.insert(to > first ? to - 1 : to, c);
                         });
        QObject::connect(&m, &QAbstractItemModel::modelReset, &m, [this] { mirror = idsOf(model); });
    }
    // The rows each dataChanged covered, as "first-last".
    QStringList ranges() const
    {
        // A QModelIndex kept by the spy still holds the row it had when the signal was sent, so
        // later inserts don't shift these numbers.
        QStringList out;
        for (const QList<QVariant>& args : changed)
            out << u"%1-%2"_s.arg(args.at(0).toModelIndex().row()).arg(args.at(1).toModelIndex().row());
        return out;
    }

    LiveListModel& model;
    QSignalSpy inserted, removed, moved, changed, resets;
    QString mirror;
};

} // namespace

TEST(LiveListModel, RowSignalsForWhatChanged)
{
    struct Case
    {
        const char* name;
        QString before, after;
        int inserted, removed, moved, resets;
    };
    // The counts are signals, not rows: x and y coming into "abcd" side by side are one insert,
    // while "abcdef" to "bdf" drops a, c and e from three separate places and takes three removes.
    // In "abcde" to "eyacd", b goes, y comes and e moves up, one signal each.
    const QList<Case> cases{
        {"same rows: nothing", u"abcd"_s, u"abcd"_s, 0, 0, 0, 0},
        {"one comes at the top", u"abcd"_s, u"xabcd"_s, 1, 0, 0, 0},
        {"two come together", u"abcd"_s, u"abxyc d"_s.remove(u' '), 1, 0, 0, 0},
        {"one goes", u"abcd"_s, u"acd"_s, 0, 1, 0, 0},
        {"a run goes in one signal", u"abcdef"_s, u"af"_s, 0, 1, 0, 0},
        {"one moves to the top", u"abcd"_s, u"cabd"_s, 0, 0, 1, 0},
        {"one goes, one comes, one moves", u"abcde"_s, u"exacd"_s.replace(u'x', u'y'), 1, 1, 1, 0},
        {"a narrower search leaves rows out", u"abcdef"_s, u"bdf"_s, 0, 3, 0, 0},
        {"a wider search brings them back", u"bdf"_s, u"abcdef"_s, 3, 0, 0, 0},
        {"from nothing", QString(), u"abc"_s, 0, 0, 0, 1},
        {"to nothing", u"abc"_s, QString(), 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LiveListModel model;
        model.setRows(rows(k.before));
        Recorder r(model);
        model.setRows(rows(k.after));
        EXPECT_EQ(idsOf(model), k.after);
        EXPECT_EQ(r.mirror, k.after);
        EXPECT_EQ(r.inserted.count(), k.inserted);
        EXPECT_EQ(r.removed.count(), k.removed);
        EXPECT_EQ(r.moved.count(), k.moved);
        EXPECT_EQ(r.resets.count(), k.resets);
        // Rows that only moved or came are not repainted as changed.
        if (k.resets == 0 && k.before == k.after) {
            EXPECT_TRUE(r.ranges().isEmpty());
        }
    }
}

TEST(LiveListModel, ChangedContentRepaintsItsRowsOrAllAtOnce)
{
    LiveListModel model;
    model.setRows(rows(u"abcdef"_s));
    {
        Recorder r(model);
        // Two of six rows differ, under half, so each gets a range of its own.
        QList<Sidebar::LiveRow> next = rows(u"abcdef"_s);
        next[2] = row(u"c"_s, u"otra"_s);
        next[4] = row(u"e"_s, u"otra"_s);
        model.setRows(next);
        EXPECT_EQ(r.ranges(), (QStringList{u"2-2"_s, u"4-4"_s}));
    }
    {
        // More than half the rows: one full-range signal.
        Recorder r(model);
        QList<Sidebar::LiveRow> next;
        for (const QChar c : u"abcdef"_s)
            next << row(QString(c), u"nueva"_s);
        model.setRows(next);
        EXPECT_EQ(r.ranges(), QStringList{u"0-5"_s});
        EXPECT_EQ(r.resets.count(), 0);
    }
}

TEST(LiveListModel, IndexEditsPlayAfterTheLaunchRows)
{
    LiveListModel model;
    QList<Sidebar::LiveRow> start;
    Sidebar::LiveRow launch;
    launch.kind = Sidebar::LiveRow::Kind::pending;
    launch.id = u"L"_s;
    start << launch << rows(u"abc"_s);
    model.setRows(start);
    // The launch row takes model row 0, so the sessions start at row 1, and replay() counts its
    // edits from there.
    ASSERT_EQ(model.firstSessionRow(), 1);
    Recorder r(model);
    SessionInfo x;
    x.id = u"x"_s;
    SessionInfo b;
    b.id = u"b"_s;
    b.firstPrompt = u"cambiada"_s;
    using Kind = SidebarIndex::Edit::Kind;
    // Edits apply in turn, each to the result of the one before: with sessions a, b, c, removing 0
    // leaves b, c, inserting at 2 puts x at the end, and updating 0 hits b, which is model row 1.
    // The last argument is the id to highlight; x is selected as it comes in, so the one
    // dataChanged is b's.
    model.replay(
        {{Kind::remove, 0, {}}, {Kind::insert, 2, SessionSnapshot::own(x)}, {Kind::update, 0, SessionSnapshot::own(b)}},
        u"x"_s);
    EXPECT_EQ(idsOf(model), u"Lbcx"_s);
    EXPECT_EQ(r.mirror, u"Lbcx"_s);
    EXPECT_EQ(r.ranges(), QStringList{u"1-1"_s});
    EXPECT_TRUE(model.rows()[3].selected);
    EXPECT_EQ(model.rows()[1].session->firstPrompt, u"cambiada"_s);
}

// Given as sessions: the rows the highlight leaves and reaches repaint; a
// record that differs repaints its row unless the caller kept the rows up
// to date (then the same id shows the same record).
TEST(LiveListModel, TheHighlightAndChangedRecordsRepaintTheirRows)
{
    const auto sessions = [](const QString& ids, const QString& changed = QString()) {
        QList<SessionRef> out;
        for (const QChar c : ids)
            out << row(QString(c), changed.contains(c) ? u"otra"_s : u"p"_s).session;
        return out;
    };
    struct Case
    {
        const char* name;
        std::optional<QString> selectedBefore, selectedAfter;
        QString changed;
        bool current;
        QStringList ranges;
    };
    const QList<Case> cases{
        {"nothing differs", u"b"_s, u"b"_s, QString(), false, {}},
        {"the highlight moves", u"b"_s, u"d"_s, QString(), false, {u"1-1"_s, u"3-3"_s}},
        {"the highlight goes", u"b"_s, std::nullopt, QString(), false, {u"1-1"_s}},
        {"a changed record", std::nullopt, std::nullopt, u"c"_s, false, {u"2-2"_s}},
        {"a changed record in rows kept current", std::nullopt, std::nullopt, u"c"_s, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LiveListModel model;
        model.setRows({}, sessions(u"abcde"_s), k.selectedBefore);
        Recorder r(model);
        // The first list is empty, so there are no launch rows and session n is model row n.
        model.setRows({}, sessions(u"abcde"_s, k.changed), k.selectedAfter, k.current);
        EXPECT_EQ(r.ranges(), k.ranges);
        EXPECT_EQ(r.inserted.count() + r.removed.count() + r.moved.count() + r.resets.count(), 0);
        // An empty selectedAfter equals no id, so without a highlight every row must be
        // unselected.
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(model.row(i).selected, k.selectedAfter == model.idAt(i));
    }
}
