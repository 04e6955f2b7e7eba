// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QThreadPool>

#include "SidebarSupport.h"

using Sidebar::MoveDirection;

namespace {

// Taken once when the program starts. The tests use it for ends one or two minutes back, where
// only their order and being recent matter, not the exact age.
const QDateTime now = QDateTime::currentDateTimeUtc();

// Collects the headers in layout order, so a comparison checks the order of the sections as well
// as their presence.
QStringList headers(const Sidebar::Layout& layout)
{
    QStringList out;
    for (const Sidebar::Section& s : layout.sections)
        out << s.header;
    return out;
}

// The pointer leads into the given layout, which must outlive it. It is null when the layout has
// no section of that kind; callers that dereference it directly count on the section being there,
// which for tags needs at least one tag.
const Sidebar::Section* section(const Sidebar::Layout& layout, Sidebar::Section::Kind kind)
{
    for (const Sidebar::Section& s : layout.sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

// Gives each row as title and count, such as "Todas=3". It uses the count text of the row, so it
// checks what is displayed and not only the number.
QStringList rowTitles(const Sidebar::Section& s)
{
    QStringList out;
    for (const Sidebar::FilterRow& r : s.rows)
        out << r.title + QLatin1Char('=') + r.countText();
    return out;
}

} // namespace

TEST(SidebarQuery, BothSearchTextsTrimmedAndJoined)
{
    // Each text is trimmed by itself and the two are joined by one space. An empty part adds no
    // space, so " proy " alone gives "proy", and two blank texts give an empty query.
    const struct
    {
        QString search;
        QString local;
        QString query;
    } cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral(" \t "), QStringLiteral("  "), QString()},
        {QStringLiteral("  login\t"), QString(), QStringLiteral("login")},
        {QString(), QStringLiteral(" proy "), QStringLiteral("proy")},
        {QStringLiteral("uno"), QStringLiteral("dos tres"), QStringLiteral("uno dos tres")},
        {QStringLiteral("a\n"), QStringLiteral("b"), QStringLiteral("a\n b")}, // line breaks are not trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sidebar::query(c.search, c.local), c.query) << c.search.toStdString() << "|" << c.local.toStdString();
}

TEST(SidebarQuery, EveryWordMatchesAnywhereRegardlessOfCase)
{
    const QString text = QStringLiteral("Arreglar Login /home/ana/MiProyecto");
    // The query is split at spaces, and each word has to occur somewhere in the text, also inside
    // a longer word: "ar" is found in "Arreglar". Double spaces do no harm, and a query without
    // words matches everything. With the tab, "arreglar\tlogin" stays one word that the text
    // doesn't contain.
    const struct
    {
        QString query;
        bool matches;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("proy"), true},
        {QStringLiteral("LOGIN  proy"), true},
        {QStringLiteral("login otro"), false},
        {QStringLiteral("arreglar\tlogin"), false}, // a tab is an ordinary character
        {QStringLiteral("ar login"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sidebar::matches(text, c.query), c.matches) << c.query.toStdString();
}

TEST(SidebarMoves, ArrowKeysStepThroughTheVisibleIdsWithoutWrapping)
{
    const QStringList ids{QStringLiteral("pending:A"), QStringLiteral("smart:B"), QStringLiteral("c")};
    // With no selection, or one that isn't visible, both up and down go to the first id. At either
    // end the selection stays where it is but still counts as written. Left and right write
    // nothing.
    const struct
    {
        std::optional<QString> from;
        MoveDirection direction;
        std::optional<QString> to;
        bool written;
    } cases[] = {
        {std::nullopt, MoveDirection::down, QStringLiteral("pending:A"), true},
        {std::nullopt, MoveDirection::up, QStringLiteral("pending:A"), true},
        {QStringLiteral("hidden"), MoveDirection::up, QStringLiteral("pending:A"), true},
        {QStringLiteral("hidden"), MoveDirection::down, QStringLiteral("pending:A"), true},
        {QStringLiteral("pending:A"), MoveDirection::down, QStringLiteral("smart:B"), true},
        {QStringLiteral("c"), MoveDirection::up, QStringLiteral("smart:B"), true},
        {QStringLiteral("c"), MoveDirection::down, QStringLiteral("c"), true},
        {QStringLiteral("pending:A"), MoveDirection::up, QStringLiteral("pending:A"), true},
        {QStringLiteral("smart:B"), MoveDirection::left, QStringLiteral("smart:B"), false},
        {QStringLiteral("smart:B"), MoveDirection::right, QStringLiteral("smart:B"), false},
    };
    for (const auto& c : cases) {
        SidebarState state;
        state.selection = c.from;
        // The return value tells whether the key wrote a selection, not whether the selection
        // changed: down on the last id returns true and leaves "c".
        EXPECT_EQ(Sidebar::move(state, c.direction, ids), c.written);
        EXPECT_EQ(state.selection, c.to) << c.from.value_or(QStringLiteral("-")).toStdString();
    }
    // With no visible ids there is nothing to step to, so even a selection that isn't listed is
    // kept and the call returns false.
    SidebarState empty;
    empty.selection = QStringLiteral("c");
    EXPECT_FALSE(Sidebar::move(empty, MoveDirection::down, {}));
    EXPECT_EQ(empty.selection, QStringLiteral("c"));
}

TEST(SidebarRename, ClosingAnOldEditorLeavesTheNewOneOpen)
{
    SidebarState state;
    Sidebar::setRenaming(state, QStringLiteral("a"), true);
    EXPECT_TRUE(Sidebar::isRenaming(state, QStringLiteral("a")));
    // The state holds one id at a time, so opening "b" replaces "a" without closing it first.
    Sidebar::setRenaming(state, QStringLiteral("b"), true);
    // This is the late close of the old editor. It names "a", which no longer holds the state, and
    // so must not clear "b".
    Sidebar::setRenaming(state, QStringLiteral("a"), false);
    EXPECT_FALSE(Sidebar::isRenaming(state, QStringLiteral("a")));
    EXPECT_TRUE(Sidebar::isRenaming(state, QStringLiteral("b")));
    Sidebar::setRenaming(state, QStringLiteral("b"), false);
    EXPECT_FALSE(state.renaming);
}

TEST(SidebarFilterRows, TapChoosesAndNeverClears)
{
    SidebarState state;
    // Without a choice the lists act as under all, yet the state itself stays empty. The highlight
    // is decided from the raw choice, hence the next check.
    EXPECT_EQ(Sidebar::effectiveFilter(state), Filter::all());
    EXPECT_FALSE(Sidebar::filterRowSelected(state.filter, Filter::all())); // none chosen: no highlight
    Sidebar::tapFilterRow(state, Filter::ofTag(QStringLiteral("x")));
    EXPECT_TRUE(Sidebar::filterRowSelected(state.filter, Filter::ofTag(QStringLiteral("x"))));
    // Tags differ by case, and a project with the same text as a tag is still another filter.
    EXPECT_FALSE(Sidebar::filterRowSelected(state.filter, Filter::ofTag(QStringLiteral("X"))));
    EXPECT_FALSE(Sidebar::filterRowSelected(state.filter, Filter::ofProject(QStringLiteral("x"))));
    // A second tap on the chosen row is no toggle: the filter stays.
    Sidebar::tapFilterRow(state, Filter::ofTag(QStringLiteral("x")));
    EXPECT_EQ(state.filter, Filter::ofTag(QStringLiteral("x")));
}

TEST(SidebarClicks, ClickSelectsAndFocusesAccessibilityOnlySelects)
{
    SidebarState state;
    // The accessibility call comes first, while the focus is still unset, so the check can show
    // that it leaves the focus alone.
    Sidebar::accessibilitySelect(state, QStringLiteral("smart:X"));
    EXPECT_EQ(state.selection, QStringLiteral("smart:X"));
    EXPECT_FALSE(state.sessionsFocused);
    Sidebar::clickRow(state, QStringLiteral("pending:Y"));
    EXPECT_EQ(state.selection, QStringLiteral("pending:Y"));
    EXPECT_TRUE(state.sessionsFocused);
}

TEST_F(SidebarStore, EmptyStoreShowsTheSectionsWithoutSearchFieldOrTags)
{
    SidebarState state;
    Sidebar::Layout layout = Sidebar::layout(*store, state);
    // The tags section is left out when there are no tags, while the projects section stays even
    // with no rows.
    EXPECT_EQ(headers(layout),
              (QStringList{QStringLiteral("Sesiones"), QStringLiteral("Nuevas"), QStringLiteral("Origen"),
                           QStringLiteral("Estado"), QStringLiteral("Proyectos")}));
    EXPECT_TRUE(section(layout, Sidebar::Section::Kind::projects)->rows.isEmpty());
    EXPECT_FALSE(layout.live.showsSearchField);
    EXPECT_FALSE(layout.live.showsList);
    EXPECT_TRUE(layout.live.showsEmptyView);
    EXPECT_EQ(layout.footer.backedUp, QStringLiteral("0 sesiones respaldadas"));

    // Smart runs alone are still listed under all, without a search field.
    smart(QStringLiteral("Refactor"));
    // A layout is a snapshot of the store and the state, so it is computed again after each
    // change.
    layout = Sidebar::layout(*store, state);
    EXPECT_FALSE(layout.live.showsSearchField);
    EXPECT_TRUE(layout.live.showsList);
    EXPECT_FALSE(layout.live.showsEmptyView);
    ASSERT_EQ(layout.live.rows.size(), 1);
    EXPECT_EQ(layout.live.rows[0].kind, Sidebar::LiveRow::Kind::smart);
    EXPECT_FALSE(layout.live.rows[0].hasMenu());
}

TEST_F(SidebarStore, SectionsRowsCountsAndHighlight)
{
    SessionInfo a = session(QStringLiteral("a"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("login"),
                            now.addSecs(-60));
    SessionInfo b = session(QStringLiteral("b"), Source::codex, QStringLiteral("/w/Beta"), QStringLiteral("tests"));
    // This session is gone from its origin but still counts under Todas and its project; the
    // archive row counts it as well.
    SessionInfo gone = session(QStringLiteral("g"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("viejo"));
    gone.inOrigin = false;
    list({a, b, gone});
    // The tag brings in the section checked below, and the set status moves the session from
    // pendiente to terminada.
    setOrg(QStringLiteral("b"), [](Org& o) {
        o.pinned = true;
        o.tags = {QStringLiteral("cliente")};
        o.status = Status::terminada;
        o.statusSet = true;
    });

    SidebarState state;
    state.filter = Filter::ofStatus(Status::terminada);
    const Sidebar::Layout layout = Sidebar::layout(*store, state);
    EXPECT_EQ(headers(layout).last(), QStringLiteral("Etiquetas"));
    EXPECT_EQ(
        rowTitles(*section(layout, Sidebar::Section::Kind::sessions)),
        (QStringList{QStringLiteral("Todas=3"), QStringLiteral("Fijadas=1"), QStringLiteral("Solo en el archivo=1")}));
    EXPECT_EQ(section(layout, Sidebar::Section::Kind::sessions)->rows[2].tooltip,
              QStringLiteral("Sesiones que la herramienta ya borró pero que esta app guardó"));
    // The three sessions fall into three statuses: a ended a minute ago and is en curso, b was set
    // to terminada, and gone has no end and is pendiente.
    EXPECT_EQ(rowTitles(*section(layout, Sidebar::Section::Kind::status)),
              (QStringList{QStringLiteral("Pendiente=1"), QStringLiteral("En curso=1"), QStringLiteral("Bloqueada=0"),
                           QStringLiteral("Terminada=1"), QStringLiteral("Archivada=0")}));
    EXPECT_EQ(rowTitles(*section(layout, Sidebar::Section::Kind::projects)),
              (QStringList{a.projectName() + QStringLiteral("=2"), b.projectName() + QStringLiteral("=1")}));
    EXPECT_EQ(rowTitles(*section(layout, Sidebar::Section::Kind::tags)), QStringList{QStringLiteral("cliente=1")});
    const Sidebar::Section& origin = *section(layout, Sidebar::Section::Kind::origin);
    ASSERT_EQ(origin.rows.size(), 2);
    EXPECT_EQ(origin.rows[0].family, Family::claude);
    EXPECT_EQ(origin.rows[0].count, 2);
    EXPECT_EQ(origin.rows[1].family, Family::openai);
    EXPECT_EQ(origin.rows[1].count, 1);

    // Counting over every section shows that the chosen filter lights up one row in the whole
    // sidebar. The check after it shows that this is the fourth status row, Terminada.
    int highlighted = 0;
    for (const Sidebar::Section& s : layout.sections)
        for (const Sidebar::FilterRow& r : s.rows)
            highlighted += r.selected ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(section(layout, Sidebar::Section::Kind::status)->rows[3].selected);
    const Sidebar::StatusLook look = Sidebar::statusLook(Status::terminada);
    EXPECT_EQ(section(layout, Sidebar::Section::Kind::status)->rows[3].symbol, look.symbol);
    EXPECT_EQ(look, (Sidebar::StatusLook{QStringLiteral("Terminada"), QStringLiteral("checkmark.circle.fill"),
                                         QStringLiteral("green")}));

    // The counts ignore both search texts.
    SidebarState searching = state;
    // Together the texts ask for "login" and "zzz". Session a has the first word but nothing has
    // the second, so the list is empty while the counts stay as they were.
    searching.search = QStringLiteral("login");
    searching.localSearch = QStringLiteral("zzz");
    const Sidebar::Layout narrowed = Sidebar::layout(*store, searching);
    EXPECT_EQ(rowTitles(*section(narrowed, Sidebar::Section::Kind::sessions)),
              rowTitles(*section(layout, Sidebar::Section::Kind::sessions)));
    EXPECT_TRUE(narrowed.live.ids.isEmpty());
    EXPECT_TRUE(narrowed.live.showsEmptyView);
    EXPECT_TRUE(narrowed.live.showsClearButton);
}

TEST_F(SidebarStore, LiveListOrderFiltersAndQuery)
{
    // The ends lie one and two minutes back, so a comes before b in the list.
    SessionInfo a = session(QStringLiteral("a"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("login"),
                            now.addSecs(-60));
    SessionInfo b = session(QStringLiteral("b"), Source::codex, QStringLiteral("/w/Beta"), QStringLiteral("tests"),
                            now.addSecs(-120));
    list({a, b});
    SmartRunner* run = smart(QStringLiteral("Motor"), QStringLiteral("optimiza la caché"));
    PendingSession* older = pending(QStringLiteral("Web"), QStringLiteral("/home/ana/MiProyecto"));
    PendingSession* newer = pending(QStringLiteral("Api"), QStringLiteral("/home/ana/servicio"), Source::codex);

    SidebarState state;
    state.selection = QStringLiteral("b");
    Sidebar::Layout layout = Sidebar::layout(*store, state);
    // Pending launches come first with the latest added on top, then smart runs, then sessions by
    // their end, newest first.
    EXPECT_EQ(layout.live.ids, (QStringList{newer->id(), older->id(), run->session().listId(), QStringLiteral("a"),
                                            QStringLiteral("b")}));
    EXPECT_TRUE(layout.live.showsSearchField);
    EXPECT_FALSE(layout.live.showsClearButton);
    EXPECT_EQ(layout.live.limit, 3);
    // The height without a query. With one it grows to 440, as checked further down, so the two
    // numbers show whether a text counts as a query.
    EXPECT_EQ(layout.live.height, 230);
    ASSERT_EQ(layout.live.rows.size(), 5);
    EXPECT_TRUE(layout.live.rows[4].selected);
    EXPECT_TRUE(layout.live.rows[4].hasMenu());
    EXPECT_FALSE(layout.live.rows[0].hasMenu());
    // The id in the list is the run's own id with a prefix, which keeps it apart from session ids;
    // listId() gives the same text.
    EXPECT_EQ(layout.live.rows[2].id, QStringLiteral("smart:") + run->session().id);

    // A blank query is no query.
    state.search = QStringLiteral("   ");
    EXPECT_EQ(Sidebar::layout(*store, state).live.height, 230);

    // Both texts narrow pending launches and smart runs word by word.
    state.search = QStringLiteral("proy");
    // The word is found in the folder "MiProyecto", so launches are searched by folder too.
    EXPECT_EQ(Sidebar::visibleIds(Sidebar::liveLists(*store, state)), QStringList{older->id()});
    // The words may match in different fields: "web" is the name of the older launch and "MIPROY"
    // part of its folder.
    state.search = QStringLiteral("web");
    state.localSearch = QStringLiteral("MIPROY");
    EXPECT_EQ(Sidebar::visibleIds(Sidebar::liveLists(*store, state)), QStringList{older->id()});
    EXPECT_EQ(Sidebar::layout(*store, state).live.height, 440);
    // Each word matches one launch, "web" the older and "servicio" the newer, but neither launch
    // has both, so nothing is left.
    state.localSearch = QStringLiteral("servicio");
    EXPECT_TRUE(Sidebar::visibleIds(Sidebar::liveLists(*store, state)).isEmpty());
    // This word occurs only in the last prompt of the run.
    state.search = QStringLiteral("caché");
    state.localSearch.clear();
    EXPECT_EQ(Sidebar::visibleIds(Sidebar::liveLists(*store, state)), QStringList{run->session().listId()});
    state.search = QStringLiteral("login");
    EXPECT_EQ(Sidebar::visibleIds(Sidebar::liveLists(*store, state)), QStringList{QStringLiteral("a")});

    // Smart runs only under all and pinned; pending launches under every filter.
    state.search.clear();
    // The two search texts are empty by now, so the filter alone decides what is listed. The run
    // shows up under the pinned filter although the test never pins it.
    const struct
    {
        Filter filter;
        bool smartListed;
    } filters[] = {
        {Filter::all(), true},
        {Filter::pinnedOnly(), true},
        {Filter::ofStatus(Status::terminada), false},
        {Filter::ofProject(QStringLiteral("Alfa")), false},
        {Filter::ofTag(QStringLiteral("x")), false},
        {Filter::onlyArchive(), false},
        {Filter::ofFamily(Family::claude), false},
    };
    for (const auto& f : filters) {
        state.filter = f.filter;
        const Sidebar::LiveLists lists = Sidebar::liveLists(*store, state);
        // The kind of the filter is printed as a number, to tell which case failed.
        EXPECT_EQ(lists.smart.size(), f.smartListed ? 1 : 0) << int(f.filter.kind);
        EXPECT_EQ(lists.pending.size(), 2) << int(f.filter.kind);
    }

    // Collapsed: nothing of the live section is shown.
    state.filter.reset();
    state.showSessions = false;
    layout = Sidebar::layout(*store, state);
    EXPECT_FALSE(layout.live.showsList || layout.live.showsSearchField || layout.live.showsEmptyView);
    // Collapsing hides the live part but drops no section; there are five because the store has no
    // tags.
    EXPECT_EQ(layout.sections.size(), 5);
}

TEST_F(SidebarStore, HeaderMenuOffersTheParallelCopyOnlyForAListedToolSession)
{
    SessionInfo a = session(QStringLiteral("a"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("login"));
    SessionInfo chat = session(QStringLiteral("chat-1"), Source::chatgpt, QString(), QStringLiteral("hola"));
    chat.inOrigin = false;
    list({a, chat});
    PendingSession* p = pending(QStringLiteral("Web"), QStringLiteral("/w/Web"));
    const QString inactive = QStringLiteral("Elige una sesión para duplicarla en paralelo");
    // The refused cases are no selection, a pending launch, a smart run, an id that isn't listed,
    // and a listed ChatGPT chat. Only the Claude session is offered.
    const struct
    {
        std::optional<QString> selection;
        bool offered;
    } cases[] = {
        {std::nullopt, false},
        {p->id(), false},
        {QStringLiteral("smart:X"), false},
        {QStringLiteral("not-listed"), false},
        {QStringLiteral("chat-1"), false},
        {QStringLiteral("a"), true},
    };
    for (const auto& c : cases) {
        SidebarState state;
        state.selection = c.selection;
        const Sidebar::HeaderMenu menu = Sidebar::headerMenu(*store, state);
        EXPECT_EQ(menu.enabled, c.offered);
        // When the entry is disabled, its title turns into a hint on how to enable it.
        EXPECT_EQ(menu.title, c.offered ? QStringLiteral("Abrir otra en paralelo (mismo contexto)") : inactive);
        EXPECT_EQ(menu.session.has_value(), c.offered);
    }

    // An id listed twice: its first record, as a walk of the list finds it,
    // right after the list changes and once its places are made.
    SessionInfo chatTwin = session(QStringLiteral("twin"), Source::chatgpt, QString(), QStringLiteral("hola"));
    chatTwin.inOrigin = false;
    // The copy differs from chatTwin only in its id, so both pairs mix a ChatGPT record with a
    // tool session, but in opposite orders.
    SessionInfo chatPair = chatTwin;
    chatPair.id = QStringLiteral("pair");
    // The fixture's own helper can't be used here: it keys its cache by id, and records with the
    // same id would share a key.
    listInOrder(
        *store,
        {chatTwin, session(QStringLiteral("pair"), Source::codex, QStringLiteral("/w/Uno"), QStringLiteral("a")),
         session(QStringLiteral("both"), Source::claude, QStringLiteral("/w/Primero"), QStringLiteral("b")),
         session(QStringLiteral("twin"), Source::claude, QStringLiteral("/w/Twin"), QStringLiteral("c")), chatPair,
         session(QStringLiteral("both"), Source::claude, QStringLiteral("/w/Segundo"), QStringLiteral("d"))});
    // An empty folder means that the menu stays disabled. For "twin" the ChatGPT chat comes first
    // and decides, although a Claude session with that id follows. For "pair" the Codex session
    // comes first, and for "both" the one in "/w/Primero".
    const struct
    {
        const char* id;
        const char* folder;
    } twice[] = {{"twin", ""}, {"pair", "/w/Uno"}, {"both", "/w/Primero"}};
    // The first round runs right after the list has changed, the second once the background work
    // has finished. Both must give the same answers.
    for (int settled = 0; settled < 2; ++settled) {
        for (const auto& c : twice) {
            SCOPED_TRACE(c.id);
            SidebarState state;
            state.selection = QString::fromUtf8(c.id);
            const Sidebar::HeaderMenu menu = Sidebar::headerMenu(*store, state);
            // Tests the first character of the folder, so this expects a menu just for the cases
            // with a folder.
            EXPECT_EQ(menu.enabled, *c.folder != 0) << settled;
            EXPECT_EQ(menu.session ? menu.session->cwd : QString(), QString::fromUtf8(c.folder)) << settled;
        }
        // Waits for tasks in the shared thread pool, so the second round meets the settled list.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST(SidebarFooter, CountAndLastBackupTime)
{
    EXPECT_EQ(Sidebar::footer(12, std::nullopt).backedUp, QStringLiteral("12 sesiones respaldadas"));
    // One session takes the singular in both words.
    EXPECT_EQ(Sidebar::footer(1, std::nullopt).backedUp, QStringLiteral("1 sesión respaldada"));
    EXPECT_FALSE(Sidebar::footer(12, std::nullopt).lastBackup);
    // Made in local time because the footer shows the clock time of the user's zone. The expected
    // text uses the default locale, so the check holds on machines with other time formats.
    const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    const Sidebar::Footer f = Sidebar::footer(1234, at);
    // Four digits, so that a thousands separator would show up as a difference.
    EXPECT_EQ(f.backedUp, QStringLiteral("1234 sesiones respaldadas")); // no grouping
    ASSERT_TRUE(f.lastBackup);
    EXPECT_EQ(*f.lastBackup,
              QStringLiteral("Último respaldo: ") + QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
}

TEST_F(SidebarStore, OnePassCountsEqualTheFilteredLists)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QList<SessionInfo> sessions;
    // The remainders spread the sessions over sources, folders, ends and origins so that the
    // filters overlap. For instance, session 7 takes the second source, has an end seven hours
    // back and is still in its origin, while 0, 5, 10, 15 and 20 are not.
    for (int i = 0; i < 24; ++i) {
        const Source source = allSources()[i % 3];
        SessionInfo s =
            session(QStringLiteral("s%1").arg(i), source,
                    source == Source::chatgpt ? QString() : QStringLiteral("/w/P%1").arg(i % 4),
                    QStringLiteral("p%1").arg(i), i % 2 ? std::optional(at.addSecs(-i * 3600)) : std::nullopt);
        s.inOrigin = i % 5 != 0;
        sessions << s;
    }
    list(sessions);
    // Every third session gets organised data, the rest keep the defaults, so set and derived
    // statuses are both counted.
    for (int i = 0; i < 24; i += 3) {
        setOrg(QStringLiteral("s%1").arg(i), [i](Org& o) {
            o.pinned = i % 2 == 0;
            // Sessions 0 and 12 carry the same tag twice and must count once under it. The others
            // carry two tags that differ only in case, which are separate rows.
            o.tags = {QStringLiteral("Cliente"), i % 4 ? QStringLiteral("cliente") : QStringLiteral("Cliente")};
            // Walks through the five statuses: session 0 gets the first, 3 the second, and 15 the
            // first again. Only sessions 0, 6, 12 and 18 have theirs marked as set.
            o.status = allStatuses()[(i / 3) % 5];
            o.statusSet = i % 6 == 0;
        });
    }
    // A session a smart run owns is in no list and no count.
    SmartSession owner;
    owner.name = QStringLiteral("Dueño");
    // s3 is one of the tagged sessions, so counting it by mistake would show in the tag rows as
    // well as under Todas.
    owner.claudeSessionIds = {QStringLiteral("s3")};
    store->addSmart(new SmartRunner(owner));

    SidebarState state;
    const Sidebar::Layout layout = Sidebar::layout(*store, state);
    int rows = 0;
    for (const Sidebar::Section& s : layout.sections) {
        for (const Sidebar::FilterRow& r : s.rows) {
            // The row's number comes from the layout, the other from counting that row's filter on
            // its own. The two ways have to agree for every row.
            EXPECT_EQ(r.count, Sidebar::count(*store, r.filter))
                << s.header.toStdString() << " " << r.title.toStdString();
            ++rows;
        }
    }
    // Three session rows, two origins and five statuses, plus the projects and tags; the Nuevas
    // section adds no row. The total keeps the loop above from passing just because rows are
    // missing.
    EXPECT_EQ(rows, 3 + 2 + 5 + store->allProjects().size() + store->allTags().size());
    // A tag that no session has is looked up with a default, so a missing entry reads as zero.
    EXPECT_EQ(Sidebar::counts(*store).value(Filter::ofTag(QStringLiteral("nadie")), 0), 0);
}

TEST_F(SidebarStore, NoChosenFilterListsAsAllButHighlightsNoRow)
{
    SessionInfo a = session(QStringLiteral("a"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("login"));
    SessionInfo b = session(QStringLiteral("b"), Source::codex, QStringLiteral("/w/Beta"), QStringLiteral("tests"));
    list({a, b});
    setOrg(QStringLiteral("b"), [](Org& o) { o.tags = {QStringLiteral("x")}; });
    smart(QStringLiteral("Motor"));
    pending(QStringLiteral("Web"), QStringLiteral("/w/Web"));

    // Both states look at the same store and differ only in whether the filter was chosen.
    SidebarState none;
    SidebarState all;
    all.filter = Filter::all();
    const Sidebar::Layout unchosen = Sidebar::layout(*store, none);
    const Sidebar::Layout chosen = Sidebar::layout(*store, all);
    EXPECT_EQ(unchosen.live.ids, chosen.live.ids);
    // The two sessions, the smart run and the pending launch.
    EXPECT_EQ(unchosen.live.ids.size(), 4);
    // The layout reports the filter in effect, which is all, and not the missing choice.
    EXPECT_EQ(unchosen.live.filter, Filter::all());
    // Sums the highlights over all sections: without a choice not even the row for all is lit,
    // though the list is the same.
    int highlighted = 0;
    for (const Sidebar::Section& s : unchosen.sections)
        for (const Sidebar::FilterRow& r : s.rows)
            highlighted += r.selected ? 1 : 0;
    EXPECT_EQ(highlighted, 0);
    // With all chosen outright, the first row of the sessions section is the lit one.
    EXPECT_TRUE(section(chosen, Sidebar::Section::Kind::sessions)->rows[0].selected);
}
