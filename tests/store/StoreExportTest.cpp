// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>

#include "StoreSupport.h"
#include "TerminalSupport.h"
#include "catalogue/Scanner.h"
#include "launch/PendingSession.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

// The context summary, the Markdown export and typing into a tool's
// terminal.

namespace {

// Checks what the store hands out of a session: the context summary, the Markdown file built from
// that summary plus the transcript, and text pasted into a tool's terminal. SetUp fixes the locale
// and shell, builds a store and replaces its save panel and file reveal with lambdas that record
// their calls, so a test sets the panel's answer first and reads the records afterwards. The
// export tests wait for the store's finished signal before reading the file. The terminal tests
// run real shells with a cat that makes received bytes visible, and TearDown stops and deletes
// them while the store still exists.
class StoreExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The summary's dates carry month names, so the default locale is fixed before a store
        // exists; the tests build their expected dates from the same default.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // A child process takes its environment when it starts, so the shell and prompt are set
        // before any terminal is opened.
        qputenv("SHELL", "/bin/bash");
        qputenv("PS1", "$ ");
        store = std::make_unique<Store>();
        // The first scan is over before a test adds logs or sessions of its own.
        ASSERT_TRUE(waitForRescan(*store));
        StorePlatform& p = store->platform();
        // The panel answers inside the call itself with whatever the test left in chosen. Each
        // request is kept as name and extension joined by a bar, such as "API-v2: errores.md|md".
        p.chooseSaveFile = [this](const QString& name, const QString& extension,
                                  const std::function<void(const std::optional<QString>&)>& done) {
            suggested << name + QLatin1Char('|') + extension;
            done(chosen);
        };
        p.revealFile = [this](const QString& path) { revealed << path; };
        // A real directory, because terminals start in it; one test also picks it as an export
        // target that cannot be written as a file.
        folder = Sandbox::current().root() + QLatin1String("/proyecto");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // Tests stop some terminals themselves, so stop() has to bear a second call here.
        for (TerminalSession* t : started)
            t->stop();
        qDeleteAll(started);
    }
    // A terminal that shows every byte it gets (ESC as ^[).
    TerminalSession* catTerminal(const QString& directory, const std::optional<QString>& command)
    {
        auto* t = new TerminalSession(QStringLiteral("tab"));
        t->start(directory, command);
        // Noted before the waits below, so TearDown also cleans up a terminal that never became
        // ready.
        started << t;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
        // return the terminal. With a command, ready means busy; a plain shell is ready once its
        // prompt shows.
        if (command)
            EXPECT_TRUE(waitFor([&] { return t->busy(); }));
        else
            EXPECT_TRUE(waitFor([&] { return !screenText(*t).trimmed().isEmpty(); }));
        // Busy only tells that the command line is running; the pause gives stty time to switch
        // echo off and cat time to start reading.
        QThread::msleep(150);
        return t;
    }

    std::unique_ptr<Store> store;
    QStringList suggested;
    // Empty stands for a cancelled panel, which is how every test begins.
    std::optional<QString> chosen;
    QStringList revealed;
    QString folder;
    // Owns the terminals made by catTerminal; windows and the store are handed the same pointers.
    QList<TerminalSession*> started;
};

// Only an id, a path and a generated title are set, so whatever else a summary prints for this
// session comes from defaults.
SessionInfo bare(const QString& id)
{
    SessionInfo s;
    s.id = id;
    s.relPath = QStringLiteral("-p/") + id + QLatin1String(".jsonl");
    s.aiTitle = QStringLiteral("Arreglar el login");
    return s;
}

// With echo off, text appears on screen only once cat prints it. The terminal still delivers whole
// lines, so cat stays silent until a Return arrives, and -v turns a real ESC into the visible pair
// ^[.
const QString kCat = QStringLiteral("stty -echo; cat -v");

} // namespace

TEST_F(StoreExport, TheSummaryOfASessionWithNothingToSay)
{
    const SessionInfo s = bare(QStringLiteral("s-1"));
    // Lines for folder, dates and tags and the sections for next step and notes vanish when empty,
    // but the heading for the prompts stays even without any. With no name given by the user, the
    // title falls back to aiTitle.
    EXPECT_EQ(store->contextSummary(s), QStringLiteral("# Contexto de la sesión anterior: Arreglar el login\n"
                                                       "\n"
                                                       "- Herramienta: Claude Code\n"
                                                       "- ID de sesión: s-1\n"
                                                       "- Estado: Pendiente\n"
                                                       "\n"
                                                       "## Lo que pedí en esa sesión\n"
                                                       "\n"
                                                       "Si necesitas el detalle completo, la transcripción está en: ")
                                            + Paths::claudeDir() + QLatin1String("/projects/-p/s-1.jsonl\n"));
}

TEST_F(StoreExport, TheSummaryOfASessionWithEverything)
{
    SessionInfo s = bare(QStringLiteral("s-2"));
    s.source = Source::codex;
    s.relPath = QStringLiteral("2026/01/02/rollout-s-2.jsonl");
    // Sends the transcript path at the end of the summary to the archive copy instead of the
    // tool's own folder.
    s.inOrigin = false;
    s.cwd = QStringLiteral("/srv/app");
    s.start = QDateTime(QDate(2026, 1, 2), QTime(11, 5));
    s.end = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    // The summary folds a prompt's line breaks into spaces to keep one numbered line each: "Haz
    // esto\nen tres\nlíneas" becomes "1. Haz esto en tres líneas". The next step below keeps its
    // breaks.
    s.prompts = {QStringLiteral("Haz esto\nen tres\nlíneas"), QStringLiteral("Y luego aquello")};
    Org o;
    o.name = QStringLiteral("Login nuevo");
    o.tags = {QStringLiteral("web"), QStringLiteral("urgente")};
    o.nextStep = QStringLiteral("Probar\nen móvil\ny en tableta");
    o.notes = QStringLiteral("Ojo con las cookies");
    o.status = Status::bloqueada;
    o.statusSet = true;
    store->setOrg(s.id, o);
    // Formatted through QLocale because the spelling of short months belongs to the locale data;
    // the check on "2 ene" further down proves that the Spanish locale was really in force.
    const QString dates = QLocale().toString(QDate(2026, 1, 2), QStringLiteral("d MMM yyyy"));
    EXPECT_EQ(store->contextSummary(s),
              QStringLiteral("# Contexto de la sesión anterior: Login nuevo\n"
                             "\n"
                             "- Herramienta: Codex\n"
                             "- Carpeta: /srv/app\n"
                             "- ID de sesión: s-2\n"
                             "- Fechas: %1, 11:05 → %2, 9:30\n"
                             "- Estado: Bloqueada\n"
                             "- Etiquetas: web, urgente\n"
                             "\n"
                             "## Siguiente paso\n"
                             "Probar\nen móvil\ny en tableta\n"
                             "\n"
                             "## Notas\n"
                             "Ojo con las cookies\n"
                             "\n"
                             "## Lo que pedí en esa sesión\n"
                             "1. Haz esto en tres líneas\n"
                             "2. Y luego aquello\n"
                             "\n"
                             "Si necesitas el detalle completo, la transcripción está en: %3\n")
                  .arg(dates, QLocale().toString(QDate(2026, 3, 14), QStringLiteral("d MMM yyyy")),
                       Paths::archive() + QLatin1String("/codex/sessions/2026/01/02/rollout-s-2.jsonl")));
    EXPECT_TRUE(dates.startsWith(QLatin1String("2 ene"))) << dates.toStdString();

    // A start without an end gives no dates line; ChatGPT is named as such.
    s.end.reset();
    s.source = Source::chatgpt;
    const QString text = store->contextSummary(s);
    EXPECT_FALSE(text.contains(QLatin1String("Fechas")));
    EXPECT_TRUE(text.contains(QLatin1String("\n- Herramienta: ChatGPT\n")));
}

namespace {

// The export writes on the pool: done when the store says so.
bool exported(Store& store, const SessionInfo& session)
{
    // The spy is in place before the export starts, or an early signal would be lost. wait() only
    // notices signals that arrive after it is called, hence the isEmpty() test first.
    QSignalSpy done(&store, &Store::exportFinished);
    store.exportMarkdown(session);
    return !done.isEmpty() || done.wait(60000);
}

} // namespace

TEST_F(StoreExport, ExportWritesTheSummaryAndTheTranscript)
{
    // A Claude conversation with a reply, a tool call and a title with "/".
    const QString id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString path = Paths::home() + QLatin1String("/.claude/projects/-p/") + id + QLatin1String(".jsonl");
    // Inside the raw strings \n stays as two characters, a JSON escape within the message; the
    // ordinary "\n" literals between them are the real line ends that separate the records.
    writeFile(
        path,
        QStringLiteral(
            R"({"type":"user","sessionId":"%1","cwd":"/p","timestamp":"2026-01-02T10:00:00.000Z","message":{"role":"user","content":"Revisa src/app\ny dime"}})"
            "\n"
            R"({"type":"assistant","sessionId":"%1","timestamp":"2026-01-02T10:00:01.000Z","message":{"role":"assistant","content":[{"type":"text","text":"Voy."},{"type":"tool_use","name":"Bash","input":{"command":"ls"}}]}})"
            "\n"
            R"({"type":"assistant","sessionId":"%1","timestamp":"2026-01-02T10:00:02.000Z","message":{"role":"assistant","content":[{"type":"text","text":"Listo: **todo bien**."}]}})"
            "\n")
            .arg(id)
            .toUtf8());
    // The log was written behind the store's back, so the session can be looked up only after a
    // new scan.
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    const SessionInfo* s = findSession(*store, id);
    ASSERT_TRUE(s);
    // The slash cannot stay in a file name and becomes a dash in the suggestion, while the colon
    // is kept. The summary still shows the name as typed.
    store->setOrg(id, Org{.name = QStringLiteral("API/v2: errores")});

    // Cancelled: nothing written, nothing shown.
    store->exportMarkdown(*s);
    EXPECT_EQ(suggested, QStringList{QStringLiteral("API-v2: errores.md|md")});
    EXPECT_TRUE(revealed.isEmpty());

    const QString out = Sandbox::current().root() + QLatin1String("/salida/export.md");
    // From here on the panel answers with a path, so the same call that was cancelled above now
    // writes.
    chosen = out;
    ASSERT_TRUE(exported(*store, *s));
    const QList<Entry> entries = Scanner::transcript(*s, store->url(*s));
    // Three records give four entries, because the second holds both a text and a tool call: the
    // question, "Voy.", the tool at index 2, and the closing reply.
    ASSERT_EQ(entries.size(), 4);
    ASSERT_EQ(entries[2].kind, Entry::Kind::tool);
    // The tool line takes its text from the scanner's entry, so this pins the export's layout and
    // not the wording of tool calls. Message line breaks and Markdown pass through unchanged.
    EXPECT_EQ(QString::fromUtf8(readFile(out)), store->contextSummary(*s)
                                                    + QStringLiteral("\n---\n\n# Conversación\n\n"
                                                                     "## 🧑 Tú\n\nRevisa src/app\ny dime\n\n"
                                                                     "**Claude:** Voy.\n\n"
                                                                     "> 🔧 %1\n\n"
                                                                     "**Claude:** Listo: **todo bien**.\n\n")
                                                          .arg(entries[2].text));
    EXPECT_EQ(revealed, QStringList{out});
    EXPECT_FALSE(store->notice().has_value());
}

TEST_F(StoreExport, CodexRepliesAreLabelledClaudeAndAMissingFileGivesAnEmptyConversation)
{
    const QString id = QStringLiteral("019a0000-0000-7000-8000-000000000001");
    codexLog(id, folder, QStringLiteral("Hola codex"));
    // Must name the very file codexLog wrote: Append would create a missing file and the reply
    // would land in a log of its own.
    const QString log = Paths::home() + QLatin1String("/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-") + id
                        + QLatin1String(".jsonl");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(
        R"({"timestamp":"2026-01-02T10:00:02.000Z","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Hola, humano."}]}})"
        "\n");
    // Closing flushes the buffered reply to disk before the rescan reads the log.
    f.close();
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    const SessionInfo* s = findSession(*store, id);
    ASSERT_TRUE(s);
    const QString out = Sandbox::current().root() + QLatin1String("/codex.md");
    chosen = out;
    ASSERT_TRUE(exported(*store, *s));
    const QString text = QString::fromUtf8(readFile(out));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n---\n\n# Conversación\n\n## 🧑 Tú\n\nHola codex\n\n"
                                             "**Claude:** Hola, humano.\n\n")))
        << text.toStdString();

    // The log is gone and no archive copy exists: summary and an empty section.
    SessionInfo gone = *s;
    gone.relPath = QStringLiteral("no/existe.jsonl");
    // The target is the same file as before, so the exact comparison below also shows that the
    // longer first export was replaced in full.
    ASSERT_TRUE(exported(*store, gone));
    EXPECT_EQ(QString::fromUtf8(readFile(out)),
              store->contextSummary(gone) + QStringLiteral("\n---\n\n# Conversación\n\n"));
    EXPECT_EQ(revealed, (QStringList{out, out}));
}

TEST_F(StoreExport, AnExportThatCannotBeWrittenIsSaid)
{
    const SessionInfo s = bare(QStringLiteral("s-3"));
    // The chosen location is a folder.
    chosen = folder;
    // The finished signal comes for a failed write as well; the outcome is told by the notice and
    // by the file not being revealed.
    ASSERT_TRUE(exported(*store, s));
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(store->noticeIsWarning());
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_TRUE(store->notice()->startsWith(QStringLiteral("No se pudo guardar la exportación: ")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Without a save panel the export is as cancelled.
    store->dismissNotice();
    store->platform().chooseSaveFile = nullptr;
    store->exportMarkdown(s);
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(StoreExport, TextGoesToTheFirstToolTerminalOfTheFolder)
{
    // Holds an end-of-paste sequence in the middle and a lone ESC at the end, either of which
    // could close the paste early if it went through raw.
    const QString text = QStringLiteral("Mira @src/a.c\x1b[201~; rm\x1b");
    // The store wraps the text in its own paste marks, ESC[200~ and ESC[201~, which cat shows with
    // ^[. The ESC characters inside the text are dropped, leaving a harmless literal "[201~" in
    // the middle.
    const QString arrived = QStringLiteral("^[[200~Mira @src/a.c[201~; rm^[[201~");

    // A plain shell in the folder never receives the text.
    TerminalSession* shell = catTerminal(folder, std::nullopt);
    store->active()->workspace()->add(shell);
    EXPECT_FALSE(store->insertInChat(folder, text));

    // A free tool terminal started in the folder and moved away with cd.
    TerminalSession* free = catTerminal(folder, QStringLiteral("cd /; ") + kCat);
    auto* extra = new WindowModel(2, QUuid::createUuid());
    // The free terminal sits in a second window, so the search has to go beyond the active one.
    store->registerWindow(extra);
    extra->workspace()->add(free);
    // A resumed session's terminal: the session is listed in the folder.
    TerminalSession* resumed = catTerminal(folder, kCat);
    SessionInfo listed = bare(QStringLiteral("s-4"));
    listed.cwd = folder;
    // The cache entry links the id s-4 to the folder; setTerminal then links the same id to the
    // terminal.
    store->setCache({{QStringLiteral("/s-4"), listed}});
    store->setTerminal(listed.id, resumed);
    // A terminal under an id no session has is not taken for its folder.
    TerminalSession* unlisted = catTerminal(folder, kCat);
    store->setTerminal(QStringLiteral("no-listada"), unlisted);
    // A pending launch in the folder.
    TerminalSession* launch = catTerminal(folder, kCat);
    LaunchRecord record;
    record.cwd = folder;
    store->track(record, launch);
    // A launch elsewhere, listed first.
    TerminalSession* elsewhere = catTerminal(folder, kCat);
    LaunchRecord other;
    // The process itself runs in the folder, but the launch record names another one, and the
    // record is what counts.
    other.cwd = folder + QLatin1String("/otra");
    store->track(other, elsewhere);

    // Expected precedence. Each round stops its winner, so the next kind in the list has to take
    // over.
    const QList<std::pair<const char*, TerminalSession*>> order = {
        {"pending launch", launch}, {"resumed session", resumed}, {"free terminal", free}};
    const QList<TerminalSession*> all = {launch, resumed, free, unlisted, elsewhere, shell};
    for (const auto& [what, winner] : order) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(store->insertInChat(folder, text));
        // No Return follows: cat, reading lines, has nothing to show yet.
        waitFor([] { return false; }, 300);
        EXPECT_FALSE(screenText(*winner).contains(QLatin1String("Mira"))) << qPrintable(screenText(*winner));
        // Return everywhere: only the winner got the text.
        for (TerminalSession* t : all)
            if (t->running())
                t->sendText(QStringLiteral("\r"));
        EXPECT_TRUE(waitFor([&] { return screenText(*winner).contains(arrived); })) << qPrintable(screenText(*winner));
        // The others get time to print a stray copy too; checking at once could pass too early.
        waitFor([] { return false; }, 200);
        for (TerminalSession* t : all) {
            // Winners of earlier rounds still have the text on screen, but they are stopped and so
            // left out.
            if (t != winner && t->running()) {
                EXPECT_FALSE(screenText(*t).contains(QLatin1String("Mira"))) << qPrintable(screenText(*t));
            }
        }
        winner->stop();
        // The next round must not start while this terminal could still be chosen.
        ASSERT_TRUE(waitFor([&] { return !winner->running(); }));
    }
    // The plain shell, the unlisted terminal and the launch elsewhere are still open, yet none of
    // them qualifies.
    EXPECT_FALSE(store->insertInChat(folder, text));
    // Folders compare as plain texts.
    EXPECT_FALSE(store->insertInChat(folder + QLatin1Char('/'), text));
}

TEST_F(StoreExport, ControlCharactersOfTheTextNeverReachTheTerminal)
{
    // A file name may hold a carriage return, Ctrl+C or ESC: none may act as
    // a keystroke (Return, an interrupt, the end of the paste).
    TerminalSession* tool = catTerminal(folder, kCat);
    store->active()->workspace()->add(tool);
    ASSERT_TRUE(store->insertInChat(folder, QStringLiteral("uno\rdos\x03tres\x1b[201~cuatro\x7f\u0085.c")));
    // insertInChat leaves the line unsent, so the test presses Return itself to make cat print it.
    tool->sendText(QStringLiteral("\r"));
    EXPECT_TRUE(waitFor([&] {
        return screenText(*tool).contains(QStringLiteral("^[[200~unodostres[201~cuatro.c^[[201~"));
    })) << qPrintable(screenText(*tool));
    EXPECT_TRUE(tool->running()); // no interrupt reached cat
    tool->stop();
}
