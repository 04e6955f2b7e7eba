// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "SidebarSupport.h"
#include "sidebar/SidebarRows.h"
#include "terminals/TerminalSession.h"

using namespace SidebarRows;

namespace {

// A fixed reference moment for the relative times, so their texts don't depend on when the tests
// run. It is in UTC, where 86400 seconds back is exactly the day before at the same hour.
const QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC);

} // namespace

TEST(SidebarBadges, StatusMarks)
{
    const struct
    {
        Status status;
        const char* symbol;
        const char* colour;
        const char* tooltip;
    } cases[] = {
        {Status::pendiente, "circle", "orange", "Pendiente"},
        {Status::enCurso, "circle.lefthalf.filled", "blue", "En curso"},
        {Status::bloqueada, "exclamationmark.octagon", "red", "Bloqueada"},
        {Status::terminada, "checkmark.circle.fill", "green", "Terminada"},
        {Status::archivada, "archivebox", "gray", "Archivada"},
    };
    // The expected texts are UTF-8 bytes, so they are converted before the comparison. Comparing
    // whole marks checks symbol, colour and tooltip together.
    for (const auto& c : cases)
        EXPECT_EQ(statusMark(c.status), (StatusMark{QString::fromUtf8(c.symbol), QString::fromUtf8(c.colour),
                                                    QString::fromUtf8(c.tooltip)}));
}

TEST(SidebarRowTexts, RelativeTimes)
{
    // Ages are cut down to whole units, not rounded: 86399 seconds is one short of a day and still
    // reads as 23 hours, and 15 days make 2 weeks. From days upwards a single unit has its own
    // wording, such as "ayer" at 86400 or "el mes pasado" at 40 days, while seconds and minutes
    // keep the number 1.
    const struct
    {
        // Positive values lie in the past. Negative ones lie in the future: -7200 becomes two
        // hours after the reference moment.
        qint64 secondsAgo;
        const char* text;
    } cases[] = {
        {0, "ahora"},
        {1, "hace 1 segundo"},
        {45, "hace 45 segundos"},
        {60, "hace 1 minuto"},
        {59 * 60, "hace 59 minutos"},
        {3 * 3600, "hace 3 horas"},
        {86399, "hace 23 horas"},
        {86400, "ayer"},
        {3 * 86400, "hace 3 días"},
        {8 * 86400, "la semana pasada"},
        {15 * 86400, "hace 2 semanas"},
        {40 * 86400, "el mes pasado"},
        {100 * 86400, "hace 3 meses"},
        {400 * 86400, "el año pasado"},
        {800 * 86400, "hace 2 años"},
        {-7200, "dentro de 2 horas"},
        {-86400, "mañana"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeTime(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
}

TEST(SidebarRowTexts, EmptyListShowsTheChatGPTHelpOnlyWithoutSearch)
{
    // Both conditions for the help are met here: the filter is the openai family and the search is
    // empty.
    const EmptyList help = emptyList(Filter::ofFamily(Family::openai), QString());
    EXPECT_TRUE(help.chatGPTHelp);
    EXPECT_EQ(help.title, QStringLiteral("Sin sesiones de ChatGPT · Codex"));
    EXPECT_EQ(help.description, QStringLiteral("Las tareas de Codex aparecen aquí automáticamente."));
    // Each case breaks at least one of the two conditions: the right family with a search, another
    // family without one, and no family at all.
    const struct
    {
        Filter filter;
        QString search;
    } searchViews[] = {
        {Filter::ofFamily(Family::openai), QStringLiteral("login")},
        {Filter::ofFamily(Family::claude), QString()},
        {Filter::all(), QString()},
    };
    for (const auto& c : searchViews) {
        const EmptyList e = emptyList(c.filter, c.search);
        EXPECT_FALSE(e.chatGPTHelp);
        // The search text is handed through unchanged, also when it is empty.
        EXPECT_EQ(e.search, c.search);
    }
}

TEST(SidebarRowTexts, LiveLabels)
{
    EXPECT_EQ(liveLabel(true), QStringLiteral("Esperando el primer mensaje…"));
    EXPECT_EQ(liveLabel(false), QStringLiteral("Terminal cerrada"));
}

TEST_F(SidebarStore, SessionRowLines)
{
    // The moment is taken once and passed to sessionRow, so the ages below are exact to the second
    // and can sit right at the edge of a day.
    const QDateTime at = QDateTime::currentDateTimeUtc();
    SessionInfo recent = session(QStringLiteral("r"), Source::claude, QStringLiteral("/w/Alfa"),
                                 QStringLiteral("arregla el login"), at.addSecs(-86399));
    // This title becomes the name of the row, which leaves the first prompt for the detail line.
    recent.aiTitle = QStringLiteral("Login roto");
    recent.userCount = 7;
    SessionInfo old = session(QStringLiteral("o"), Source::codex, QStringLiteral("/w/Beta"), QStringLiteral("tests"),
                              at.addSecs(-86400));
    old.inOrigin = false;
    SessionInfo noEnd = session(QStringLiteral("n"), Source::chatgpt, QString(), QStringLiteral("hola"));
    noEnd.inOrigin = false;
    // Without an end the row dates the session by this field. The helper sets it 30 days back, so
    // it is moved to one day to give "ayer".
    noEnd.mtime = at.addDays(-1);
    list({recent, old, noEnd});

    SessionRow r = sessionRow(*store, recent, false, false, at);
    // No status has been set for this session, so this one is derived. The same holds for the two
    // rows below, which are a full day old and come out as pendiente.
    EXPECT_EQ(r.status, Status::enCurso);
    EXPECT_EQ(r.mark.symbol, QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(r.name, QStringLiteral("Login roto"));
    EXPECT_FALSE(r.showPencil);
    EXPECT_FALSE(r.hasTerminal);
    EXPECT_FALSE(r.pinned);
    EXPECT_FALSE(r.archiveOnly);
    EXPECT_EQ(r.detail, QStringLiteral("arregla el login"));
    EXPECT_FALSE(r.detailIsNextStep);
    EXPECT_EQ(r.source, Badges::sourceBadge(Source::claude, true));
    EXPECT_EQ(r.project, recent.projectName());
    EXPECT_EQ(r.when, QStringLiteral("hace 23 horas"));
    EXPECT_EQ(r.messages, QStringLiteral("7 msj"));
    EXPECT_TRUE(r.tags.isEmpty());

    // Either of the two flags brings up the pencil: this call sets the first, the one for noEnd
    // sets the second, and the call for recent sets neither.
    r = sessionRow(*store, old, true, false, at);
    EXPECT_EQ(r.status, Status::pendiente);
    EXPECT_TRUE(r.showPencil);
    EXPECT_TRUE(r.archiveOnly);
    EXPECT_EQ(r.archiveOnlyTooltip, QStringLiteral("Solo existe en el archivo"));
    EXPECT_EQ(r.when, QStringLiteral("ayer"));

    r = sessionRow(*store, noEnd, false, true, at);
    EXPECT_EQ(r.status, Status::pendiente);
    EXPECT_TRUE(r.showPencil);
    EXPECT_FALSE(r.archiveOnly); // a ChatGPT import never is
    EXPECT_EQ(r.project, QStringLiteral("ChatGPT"));
    EXPECT_EQ(r.when, QStringLiteral("ayer")); // its modification time

    // These values go to the store, not into the SessionInfo. The next sessionRow call gets the
    // same recent as before, so each difference in the row comes from what the store holds for its
    // id.
    setOrg(recent.id, [](Org& o) {
        o.name = QStringLiteral("Mi nombre");
        o.nextStep = QStringLiteral("probar en staging");
        o.pinned = true;
        o.tags = {QStringLiteral("zeta"), QStringLiteral("alfa")};
        o.status = Status::bloqueada;
        o.statusSet = true;
    });
    r = sessionRow(*store, recent, false, false, at);
    EXPECT_EQ(r.status, Status::bloqueada);
    // A name given by the user wins over aiTitle, just as the next step takes the place of the
    // first prompt and the set status that of the derived one.
    EXPECT_EQ(r.name, QStringLiteral("Mi nombre"));
    EXPECT_EQ(sessionName(*store, recent), QStringLiteral("Mi nombre"));
    EXPECT_EQ(r.detail, QStringLiteral("→ probar en staging"));
    EXPECT_TRUE(r.detailIsNextStep);
    EXPECT_TRUE(r.pinned);
    // Tags keep the order they were given in; sorting them would put "alfa" first.
    EXPECT_EQ(r.tags, (QStringList{QStringLiteral("zeta"), QStringLiteral("alfa")}));
}

TEST_F(SidebarStore, RenameCommitsOnceAndKeepsTheRulesOfTheStore)
{
    SessionInfo s = session(QStringLiteral("s"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("hola"));
    s.aiTitle = QStringLiteral("Título original");
    list({s});
    // commitRename takes this flag by reference and clears it when it commits, which is how a
    // later call knows that the editor has closed.
    bool editing = true;
    // Outer blanks go and inner runs of them shrink to one, so the name ends up as "Nuevo nombre".
    EXPECT_TRUE(commitRename(*store, s, editing, QStringLiteral("  Nuevo   nombre ")));
    EXPECT_FALSE(editing);
    EXPECT_EQ(sessionName(*store, s), QStringLiteral("Nuevo nombre"));
    // The focus loss after Return finds the editor closed: no second rename.
    EXPECT_FALSE(commitRename(*store, s, editing, QStringLiteral("otro")));
    EXPECT_EQ(sessionName(*store, s), QStringLiteral("Nuevo nombre"));

    // Typing the original title or only blanks stores an empty name, and the row then falls back
    // to aiTitle. A name that merely repeats the title is therefore not kept as the user's own.
    const struct
    {
        QString typed;
        QString shown;
        QString stored;
    } cases[] = {
        {QStringLiteral("Título original"), QStringLiteral("Título original"), QString()},
        {QStringLiteral("   "), QStringLiteral("Título original"), QString()},
        {QStringLiteral("Otro"), QStringLiteral("Otro"), QStringLiteral("Otro")},
    };
    for (const auto& c : cases) {
        // The editor must be opened again for each case, since the previous commit closed it. The
        // cases share one session, so the first has to remove the "Nuevo nombre" left from above.
        editing = true;
        commitRename(*store, s, editing, c.typed);
        EXPECT_EQ(sessionName(*store, s), c.shown) << c.typed.toStdString();
        EXPECT_EQ(store->orgFor(s.id).name, c.stored) << c.typed.toStdString();
    }
}

TEST_F(SidebarStore, SmartAndPendingRows)
{
    // The helper adds no turn when it gets no last prompt, which leads to the placeholder text
    // checked below.
    SmartRunner* fresh = smart(QStringLiteral("Motor"));
    SmartRow row = smartRow(*fresh);
    EXPECT_EQ(row.name, QStringLiteral("Motor"));
    EXPECT_EQ(row.symbol, QStringLiteral("leaf.fill"));
    EXPECT_EQ(row.colour, QStringLiteral("green"));
    EXPECT_EQ(row.prompt, QStringLiteral("Sin mensajes todavía"));
    EXPECT_FALSE(row.spinning);
    EXPECT_EQ(row.modeLabel, smartModeLabel(SmartMode::ahorro));

    // Built by hand because the helper sets neither a mode nor more than one turn. The runner is
    // not added to the store: smartRow works from the runner alone.
    SmartSession mixed;
    mixed.name = QStringLiteral("Mixta");
    mixed.mode = SmartMode::mixto;
    SmartTurn first;
    first.prompt = QStringLiteral("primero");
    SmartTurn last;
    last.prompt = QStringLiteral("último");
    // With two turns the check can tell the last prompt from the first.
    mixed.turns = {first, last};
    SmartRunner runner(mixed);
    row = smartRow(runner);
    EXPECT_EQ(row.symbol, QStringLiteral("arrow.triangle.swap"));
    EXPECT_EQ(row.colour, QStringLiteral("purple"));
    EXPECT_EQ(row.prompt, QStringLiteral("último"));

    // The helper attaches no terminal to the launch, and the status text below is the one for that
    // state.
    PendingSession* p = pending(QStringLiteral("Web"), QStringLiteral("/w/Web"), Source::codex);
    const PendingRow pr = pendingRow(*p);
    EXPECT_EQ(pr.name, QStringLiteral("Web"));
    EXPECT_EQ(pr.symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(pr.source, Badges::sourceBadge(Source::codex, true));
    EXPECT_EQ(pr.status, QStringLiteral("Archivos en la carpeta · terminal cerrada"));
}

namespace {

// Waits until the terminal's shell has ended.
bool waitForEnd(TerminalSession* terminal)
{
    // A shell that has already ended may send no further signal, so waiting for one here could use
    // up the whole time.
    if (!terminal->running())
        return true;
    QSignalSpy spy(terminal, &TerminalSession::runningChanged);
    // Each wait runs the event loop and returns on the signal or after a second. The state is read
    // again each round, so the loop stops as soon as the shell is gone and gives up after about 60
    // seconds.
    for (int i = 0; i < 60 && terminal->running(); ++i)
        spy.wait(1000);
    return !terminal->running();
}

} // namespace

TEST_F(SidebarStore, RowsFollowTheirTerminalsAsTheShellEnds)
{
    // A launch whose terminal runs a login shell told to leave at once.
    LaunchRecord record;
    record.name = QStringLiteral("Web");
    // The shell starts in this folder, so it has to be one that exists, unlike the made-up paths
    // in the other tests.
    record.cwd = Sandbox::current().root();
    auto* p = new PendingSession(record);
    auto* forLaunch = new TerminalSession(record.id);
    // The terminal is attached before it starts, and it carries the id of the launch record.
    p->setTerminal(forLaunch);
    store->addPending(p);
    forLaunch->start(Sandbox::current().root(), QStringLiteral("exit"));
    // The shell is told to exit at once but must still count as running here, or the check of the
    // waiting text would mean nothing.
    ASSERT_TRUE(forLaunch->running());
    EXPECT_EQ(pendingStatus(*p), QStringLiteral("Esperando el primer mensaje…"));

    // A listed session with a terminal of its own.
    SessionInfo s = session(QStringLiteral("s"), Source::claude, Sandbox::current().root(), QStringLiteral("hola"));
    list({s});
    auto* own = new TerminalSession(s.id);
    store->setTerminal(s.id, own);
    own->start(Sandbox::current().root(), QStringLiteral("exit"));
    SessionRow r = sessionRow(*store, s, false, false);
    ASSERT_TRUE(r.hasTerminal);
    EXPECT_TRUE(r.terminalRunning);
    EXPECT_EQ(r.terminalColour, QStringLiteral("green"));
    EXPECT_EQ(r.terminalTooltip, QStringLiteral("Claude abierto en la app"));
    // The tip names the session's own tool.
    SessionInfo cx = session(QStringLiteral("cx"), Source::codex, Sandbox::current().root(), QStringLiteral("hola"));
    // The helper builds its cache only from the sessions it is given, so s is passed again to stay
    // listed.
    list({s, cx});
    auto* codexTerminal = new TerminalSession(cx.id);
    store->setTerminal(cx.id, codexTerminal);
    codexTerminal->start(Sandbox::current().root(), QStringLiteral("exit"));
    EXPECT_EQ(sessionRow(*store, cx, false, false).terminalTooltip, QStringLiteral("Codex abierto en la app"));

    // The waits are assertions because the checks after them only make sense once the shells have
    // ended.
    ASSERT_TRUE(waitForEnd(forLaunch));
    ASSERT_TRUE(waitForEnd(own));
    ASSERT_TRUE(waitForEnd(codexTerminal));
    EXPECT_EQ(pendingStatus(*p), QStringLiteral("Terminal cerrada"));
    // A row is a snapshot, so it is built again to see the change.
    r = sessionRow(*store, s, false, false);
    // An ended terminal stays attached to its session; only its running state, colour and tooltip
    // change.
    EXPECT_TRUE(r.hasTerminal);
    EXPECT_FALSE(r.terminalRunning);
    EXPECT_EQ(r.terminalColour, QStringLiteral("secondary"));
    EXPECT_EQ(r.terminalTooltip, QStringLiteral("Terminal cerrada"));
}
