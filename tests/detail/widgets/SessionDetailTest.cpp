// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "detail/TranscriptLoad.h"
#include "detail/widgets/EntryColumn.h"
#include "detail/widgets/OrganisationForm.h"
#include "detail/widgets/PromptList.h"
#include "detail/widgets/SessionDetail.h"
#include "detail/widgets/TranscriptView.h"
#include "message/widgets/CodeLinesView.h"
#include "message/widgets/MessageText.h"
#include "store/Store.h"
#include "terminals/ExternalTerminal.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"
#include "ui/Badges.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/TagChip.h"

using namespace Qt::StringLiterals;

namespace {

// Exercises the session detail against a real Store in a sandbox home: header, tabs, organisation
// form, transcript and the parts a window plugs in. Data enters either as a hand-made session or
// as JSON lines written to a log, which the Store must rescan before the session can be looked up.
// Edits go through the widgets and are checked in the Store and in the organisation file, the
// latter after waiting where the write runs in the background. The chosen tab lives in the Store
// by session id, so details of one session share it and tests that build several set it back. The
// platform's copy, reveal and open actions are replaced by recorders.
bool waitForRescan(Store& store)
{
    if (!store.loading())
        return true;
    QSignalSpy spy(&store, &Store::rescanFinished);
    return spy.wait(120000);
}

// A Claude Code log of the given JSON lines in the sandbox home.
QString writeClaudeLog(const QString& id, const QStringList& lines)
{
    // The folder name matches the projectDir that bare() sets, and the file name is the session
    // id.
    const QString path = Paths::home() + u"/.claude/projects/-tmp-proyecto/"_s + id + u".jsonl"_s;
    // The final newline closes the last line, so each JSON object stands on a complete line of its
    // own.
    writeFile(path, (lines.join(u'\n') + u'\n').toUtf8());
    return path;
}

QString userLine(const QString& id, const QString& text)
{
    // Qt's JSON writer does the escaping of quotes and newlines. For the text hola it gives
    // {"t":"hola"}; mid(5) drops the five characters {"t": and chopped(1) the closing brace, which
    // leaves "hola" with its quotes. Passing both values to one arg() call keeps a %1 inside the
    // text from being replaced in turn.
    return uR"({"type":"user","sessionId":"%1","cwd":"/tmp/proyecto","timestamp":"2026-01-02T10:00:00.000Z","message":{"role":"user","content":%2}})"_s
        .arg(id, QString::fromUtf8(QJsonDocument(QJsonObject{{u"t"_s, text}}).toJson(QJsonDocument::Compact))
                     .mid(5)
                     .chopped(1));
}

QString answerLine(const QString& id, const QString& text)
{
    // The same trick as in userLine: wrap the text in a one-key object, then cut the wrapper off,
    // so that code blocks with newlines and quotes stay valid JSON.
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonObject{{u"t"_s, text}}).toJson(QJsonDocument::Compact)).mid(5).chopped(1);
    return uR"({"type":"assistant","sessionId":"%1","timestamp":"2026-01-02T10:00:05.000Z","message":{"role":"assistant","content":[{"type":"text","text":%2}]}})"_s
        .arg(id, quoted);
}

QString toolLine(const QString& id)
{
    // The content holds a tool call and no text, so a log made of these lines alone has nothing to
    // show while tool entries are hidden.
    return uR"({"type":"assistant","sessionId":"%1","timestamp":"2026-01-02T10:00:06.000Z","message":{"role":"assistant","content":[{"type":"tool_use","name":"Bash","input":{"command":"ls -la"}}]}})"_s
        .arg(id);
}

SessionInfo sessionOf(Store& store, const QString& id)
{
    for (const SessionInfo& s : store.sessions())
        if (s.id == id)
            return s;
    // ASSERT_* cannot be used in a function that returns a value. This records the failure and the
    // test goes on with an empty session.
    ADD_FAILURE() << "no session " << id.toStdString();
    return {};
}

// A session that exists in no log: it needs no rescan, and its file is missing on disk. The size
// of 2048 and the three messages are what the header test expects to read back.
SessionInfo bare(const QString& id, Source source = Source::claude)
{
    SessionInfo s;
    s.id = id;
    s.source = source;
    s.projectDir = u"-tmp-proyecto"_s;
    s.cwd = u"/tmp/proyecto"_s;
    s.size = 2048;
    s.userCount = 3;
    return s;
}

QJsonObject storedOrg(const QString& id)
{
    QFile file(Paths::orgFile());
    // A file that cannot be opened and an id without an entry both give an empty object, so a
    // check on a field fails by its value instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(id).toObject();
}

QStringList segmentLabels(const SessionDetail& detail)
{
    QStringList out;
    for (int i = 0; i < detail.segments()->count(); ++i)
        out.append(detail.segments()->tabText(i));
    return out;
}

QStringList menuTexts(const SessionDetail& detail)
{
    // Emitting the signal by hand runs whatever is connected to the menu's opening, without
    // popping it up and entering its event loop.
    emit detail.moreMenu()->aboutToShow();
    QStringList out;
    for (QAction* a : detail.moreMenu()->actions())
        out.append(a->text());
    return out;
}

QAction* menuAction(const SessionDetail& detail, const QString& text)
{
    // Emitted on each lookup, so the result reflects the state of the system now. The text must
    // match exactly; a null result means the item is not offered, and callers that trigger it
    // directly count on it being there.
    emit detail.moreMenu()->aboutToShow();
    for (QAction* a : detail.moreMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

bool loaded(const SessionDetail& detail)
{
    // The entries stay without a value until the read has delivered, so an empty conversation also
    // counts as loaded. Gives false after ten seconds.
    return QTest::qWaitFor([&] { return detail.transcript()->entries().has_value(); }, 10000);
}

QStringList rowTexts(const TranscriptView& view)
{
    QStringList out;
    // Covers the rows in sight, so the view must have a size and be shown before this says
    // anything about its entries.
    for (QWidget* row : view.rows())
        out.append(row->accessibleName());
    return out;
}

class SessionDetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<Store>();
        // The first scan must be over before a test writes logs or builds a detail, or its end
        // would arrive in the middle of the checks.
        ASSERT_TRUE(waitForRescan(*store));
        // From here on nothing reaches the real clipboard, file manager or browser: the calls are
        // noted in the fixture's lists.
        store->platform().copyText = [this](const QString& text) { copied.append(text); };
        store->platform().revealFile = [this](const QString& path) { revealed.append(path); };
        store->platform().openUrl = [this](const QUrl& url) {
            opened.append(url);
            // Tells the caller that the address was opened, so no failure is reported for it.
            return true;
        };
    }

    void rescan()
    {
        // Call this after writing a log and before sessionOf(), which reads the Store's list. A
        // failed ASSERT here leaves this helper and marks the test as failed, but the test's own
        // body goes on.
        store->refresh();
        ASSERT_TRUE(waitForRescan(*store));
    }

    std::unique_ptr<Store> store;
    QStringList copied;
    QStringList revealed;
    QList<QUrl> opened;
};

} // namespace

// Without a stored tab and without a terminal the form shows; a picked tab
// holds on re-selection and in every window; ChatGPT has two segments.
TEST_F(SessionDetailTest, TabRule)
{
    const SessionInfo s = bare(u"s-tabs"_s);
    {
        // This detail is gone at the end of the block; what the next two show can come only from
        // the choice kept in the Store.
        SessionDetail detail(*store, s);
        EXPECT_EQ(segmentLabels(detail), (QStringList{u"Terminal"_s, u"Organización"_s, u"Conversación"_s}));
        EXPECT_EQ(detail.tab(), DetailTab::organisation);
        EXPECT_EQ(detail.segments()->tabText(detail.segments()->currentIndex()), u"Organización"_s);
        // Index 2 is "Conversación" only with three segments; a ChatGPT session has no "Terminal",
        // so there it is index 1.
        detail.segments()->setCurrentIndex(2);
        EXPECT_EQ(store->tabs().value(s.id), DetailTab::conversation);
    }
    SessionDetail again(*store, s);
    SessionDetail otherWindow(*store, s);
    for (const SessionDetail* d : {&again, &otherWindow})
        EXPECT_EQ(d->segments()->tabText(d->segments()->currentIndex()), u"Conversación"_s);
    // A terminal opened elsewhere picks the terminal tab in both at once.
    store->setTab(s.id, DetailTab::terminal);
    for (const SessionDetail* d : {&again, &otherWindow}) {
        EXPECT_EQ(d->segments()->tabText(d->segments()->currentIndex()), u"Terminal"_s);
        EXPECT_TRUE(d->terminalSlot()->isVisibleTo(const_cast<SessionDetail*>(d)) || !d->isVisible());
    }

    // ChatGPT conversations cannot be resumed in a terminal here: no terminal segment, a button
    // that opens the site, and no external resume in the menu.
    SessionDetail chat(*store, bare(u"c-tabs"_s, Source::chatgpt));
    EXPECT_EQ(segmentLabels(chat), (QStringList{u"Organización"_s, u"Conversación"_s}));
    EXPECT_EQ(chat.resumeButton()->text(), u"Abrir en ChatGPT"_s);
    const QStringList items = menuTexts(chat);
    EXPECT_TRUE(items.contains(u"Copiar enlace de ChatGPT"_s));
    for (const QString& item : items)
        EXPECT_FALSE(item.startsWith(u"Reanudar en ventana de"_s)) << item.toStdString();
    // isVisibleTo() tells whether the slot would show if the detail did, so the detail need not be
    // shown for this.
    EXPECT_FALSE(chat.findChild<QWidget*>(u"splitAndEditorSlot"_s)->isVisibleTo(&chat));
}

// A session with a terminal, running or not, opens on "Terminal"; the
// resume button reads "Ir a la terminal" only while it runs.
TEST_F(SessionDetailTest, TerminalPicksTheTerminalTab)
{
    // Never started, so it has a terminal but not a running one: enough for the tab, not for the
    // button's other label.
    auto* idle = new TerminalSession(u"s-idle"_s);
    store->setTerminal(u"s-idle"_s, idle);
    SessionDetail stopped(*store, bare(u"s-idle"_s));
    EXPECT_EQ(stopped.tab(), DetailTab::terminal);
    EXPECT_EQ(stopped.segments()->tabText(stopped.segments()->currentIndex()), u"Terminal"_s);
    EXPECT_EQ(stopped.resumeButton()->text(), u"Reanudar aquí"_s);

    store->newTerminal(TerminalKind::shell, Paths::home());
    // value(0) gives null for an empty list, so a missing terminal fails the next assertion
    // instead of reading out of range.
    QPointer<TerminalSession> shell = store->active()->workspace()->tabs().value(0);
    ASSERT_TRUE(shell);
    // The shell's process starts asynchronously, and the label checked below depends on it
    // running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->running(); }, 10000));
    // Built before the terminal is assigned, so the change of tab and label must come from the
    // Store telling an existing detail.
    SessionDetail detail(*store, bare(u"s-run"_s));
    EXPECT_EQ(detail.tab(), DetailTab::organisation);
    store->setTerminal(u"s-run"_s, shell);
    EXPECT_EQ(detail.resumeButton()->text(), u"Ir a la terminal"_s);
    EXPECT_EQ(detail.segments()->tabText(detail.segments()->currentIndex()), u"Terminal"_s);
    // Ends the real shell process that this test started.
    shell->stop();
}

// The window's parts: the terminal area on the terminal tab, aimed at the
// session (its terminal, its folder, "Reanudar aquí" only without a
// terminal), the split-view and editor buttons in the actions row; none of
// them for a ChatGPT conversation.
TEST_F(SessionDetailTest, WindowPartsArePlacedAndAimed)
{
    // One call of aimTerminalArea as it was received. The callback is reduced to whether there was
    // one, which is what decides if the area can offer to resume.
    struct Aim
    {
        QWidget* area = nullptr;
        TerminalSession* current = nullptr;
        QString folder;
        bool resume = false;
    };
    // The lambdas below hold references to these locals. They are declared before the details, so
    // they outlive them.
    QList<Aim> aims;
    std::function<void()> reveal;
    int made = 0;
    SessionDetail::WindowParts parts;
    parts.terminalArea = [&made](QWidget* parent) {
        ++made;
        auto* area = new QWidget(parent);
        area->setObjectName(u"area"_s);
        return area;
    };
    parts.aimTerminalArea = [&aims](QWidget* area, TerminalSession* current, const QString& folder,
                                    std::function<void()> resume) {
        // Calls are appended, so the last one is the current aim and an extra call does not
        // disturb the checks.
        aims.append({area, current, folder, bool(resume)});
    };
    parts.splitViewButton = [&reveal](QWidget* parent, std::function<void()> show) {
        // Keeps the callback that the detail passes to its split-view button, to be called later
        // as the button would.
        reveal = std::move(show);
        return new QToolButton(parent);
    };
    parts.editorButton = [](QWidget* parent) { return new QPushButton(parent); };

    SessionDetail detail(*store, bare(u"s-parts"_s));
    detail.resize(700, 600);
    detail.show();
    // The parts are given after the detail is shown, so the new widgets must also become visible
    // inside a visible parent.
    detail.setWindowParts(parts);
    ASSERT_NE(detail.terminalArea(), nullptr);
    EXPECT_EQ(detail.terminalArea()->parentWidget(), detail.terminalSlot());
    ASSERT_FALSE(aims.isEmpty());
    EXPECT_EQ(aims.last().area, detail.terminalArea());
    EXPECT_EQ(aims.last().current, nullptr);
    EXPECT_EQ(aims.last().folder, u"/tmp/proyecto"_s);
    // Without a terminal the area gets a callback to resume with; once the session has a terminal,
    // the callback is empty.
    EXPECT_TRUE(aims.last().resume);
    QWidget* slot = detail.findChild<QWidget*>(u"splitAndEditorSlot"_s);
    ASSERT_NE(detail.splitViewButton(), nullptr);
    ASSERT_NE(detail.editorButton(), nullptr);
    EXPECT_EQ(detail.splitViewButton()->parentWidget(), slot);
    EXPECT_EQ(detail.editorButton()->parentWidget(), slot);
    EXPECT_TRUE(detail.splitViewButton()->isVisible());

    // The split-view button's reveal shows the terminal tab, and stores it.
    EXPECT_EQ(detail.tab(), DetailTab::organisation);
    ASSERT_TRUE(reveal);
    reveal();
    EXPECT_EQ(store->tabs().value(u"s-parts"_s), DetailTab::terminal);
    EXPECT_TRUE(detail.terminalArea()->isVisible());

    // A terminal for the session: aimed at it, without "Reanudar aquí".
    auto* terminal = new TerminalSession(u"s-parts"_s);
    // The Store's change must aim the existing area again: the aims grow, while the count of areas
    // made stays at 1.
    store->setTerminal(u"s-parts"_s, terminal);
    EXPECT_EQ(aims.last().current, terminal);
    EXPECT_FALSE(aims.last().resume);
    EXPECT_EQ(made, 1);

    SessionDetail chat(*store, bare(u"c-parts"_s, Source::chatgpt));
    // The same parts are offered to a ChatGPT session, and its detail must not call the factories:
    // the count is still 1 afterwards.
    chat.setWindowParts(parts);
    EXPECT_EQ(chat.terminalArea(), nullptr);
    EXPECT_EQ(chat.splitViewButton(), nullptr);
    EXPECT_EQ(made, 1);
}

// The resume button's label and the menu of a tool session; facts without
// branch, start or folder.
TEST_F(SessionDetailTest, HeaderFactsAndMenu)
{
    // The full case: branch and start are added to what bare() gives, which makes five facts.
    SessionInfo s = bare(u"s-facts"_s);
    s.gitBranch = u"main"_s;
    s.start = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    SessionDetail full(*store, s);
    EXPECT_EQ(full.resumeButton()->text(), u"Reanudar aquí"_s);
    QStringList facts;
    for (QLabel* l : full.facts())
        facts.append(l->text());
    EXPECT_EQ(facts.size(), 5);
    EXPECT_TRUE(facts.contains(u"main"_s));
    EXPECT_TRUE(facts.contains(u"3 mensajes tuyos"_s));
    // Formatted by the same QLocale call, so the expected text holds under whatever locale the
    // tests run.
    EXPECT_TRUE(facts.contains(QLocale().formattedDataSize(2048)));
    const QStringList items = menuTexts(full);
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(items.size(), 6);
    // Only the beginning is compared: the rest is the name of the terminal application, which
    // depends on the machine.
    EXPECT_TRUE(items[0].startsWith(u"Reanudar en ventana de "_s));
    EXPECT_EQ(items.mid(1),
              (QStringList{u"Copiar comando de reanudar"_s, u"Copiar ID de sesión"_s, u"Exportar a Markdown…"_s,
                           u"Mostrar archivo en el gestor de archivos"_s, u"Abrir carpeta del proyecto"_s}));

    SessionInfo slim = bare(u"s-slim"_s);
    // Three fields are empty against the full case, yet the count falls by two, from five to
    // three: clearing the folder removes no fact, but it does take the folder's item out of the
    // menu.
    slim.cwd.clear();
    // One message takes the singular form, checked below.
    slim.userCount = 1;
    SessionDetail few(*store, slim);
    EXPECT_EQ(few.facts().size(), 3);
    const auto fewFacts = few.facts();
    EXPECT_TRUE(std::any_of(fewFacts.begin(), fewFacts.end(),
                            [](const QLabel* l) { return l->text() == u"1 mensaje tuyo"_s; }));
    EXPECT_FALSE(menuTexts(few).contains(u"Abrir carpeta del proyecto"_s));

    menuAction(full, u"Copiar ID de sesión"_s)->trigger();
    // The recorder's whole list is compared, so copying twice would fail as well.
    EXPECT_EQ(copied, QStringList{u"s-facts"_s});
}

// A click on the name edits it; Enter renames through the store, Escape
// leaves the name as it was.
TEST_F(SessionDetailTest, RenameFromTheHeader)
{
    const SessionInfo s = bare(u"s-name"_s);
    SessionDetail detail(*store, s);
    detail.show();
    QTest::mouseClick(detail.titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(detail.titleEditor()->isVisible());
    detail.titleEditor()->setText(u"Arreglar el login"_s);
    // Return must close the editor, change the Store and refresh the label, in this same call; the
    // file follows later.
    QTest::keyClick(detail.titleEditor(), Qt::Key_Return);
    EXPECT_FALSE(detail.titleEditor()->isVisible());
    EXPECT_EQ(store->orgFor(s.id).name, u"Arreglar el login"_s);
    EXPECT_EQ(detail.titleLabel()->text(), u"Arreglar el login"_s);
    // The name is written in the background.
    store->waitForOrgWrites();
    // Read from disk after the wait above; before it the file may still hold the old state.
    EXPECT_EQ(storedOrg(s.id).value(u"name"_s).toString(), u"Arreglar el login"_s);

    QTest::mouseClick(detail.titleLabel(), Qt::LeftButton);
    detail.titleEditor()->setText(u"otro"_s);
    // The typed name is in the editor when Escape comes, so this proves that closing it this way
    // does not save.
    QTest::keyClick(detail.titleEditor(), Qt::Key_Escape);
    EXPECT_EQ(store->orgFor(s.id).name, u"Arreglar el login"_s);
    EXPECT_EQ(detail.titleLabel()->text(), u"Arreglar el login"_s);
}

// Nothing to copy leaves the clipboard alone with a notice; a gone folder or
// file gives a warning instead of nothing.
TEST_F(SessionDetailTest, EmptyCopiesAndGoneFilesAreSaid)
{
    // An id for which the Store has no link to copy, and a folder that does not exist, so that the
    // three actions below have nothing to work on.
    SessionInfo chat = bare(u"c/sin enlace"_s, Source::chatgpt);
    chat.cwd = u"/no/existe/aqui"_s;
    SessionDetail detail(*store, chat);
    // The premise of the test: if this session had something to copy, the next action would
    // rightly fill the clipboard.
    ASSERT_TRUE(store->resumeCommand(chat).isEmpty());
    menuAction(detail, u"Copiar enlace de ChatGPT"_s)->trigger();
    EXPECT_TRUE(copied.isEmpty());
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_FALSE(store->notice()->isEmpty());
    // Cleared between the actions, so each check sees the notice of its own action and not the one
    // before.
    store->dismissNotice();
    menuAction(detail, u"Abrir carpeta del proyecto"_s)->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_TRUE(store->noticeIsWarning());
    store->dismissNotice();
    // bare() wrote no log, so there is no file to reveal.
    menuAction(detail, u"Mostrar archivo en el gestor de archivos"_s)->trigger();
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(store->noticeIsWarning());
}

// Tags: trimmed, exact duplicates refused, case counts, every occurrence
// removed; the field empty after every submission; each edit in the file.
TEST_F(SessionDetailTest, TagTable)
{
    const SessionInfo s = bare(u"s-tags"_s);
    SessionDetail detail(*store, s);
    OrganisationForm* form = detail.organisation();
    struct Step
    {
        QString typed;
        QStringList tags;
    };
    // Each step goes on from the tags the one before left. In order: spaces and tab trimmed, blank
    // input ignored, an exact duplicate refused, a different case accepted, and an inner space
    // kept as one tag.
    const QList<Step> steps = {
        {u"  uno\t"_s, {u"uno"_s}},
        {u" \t "_s, {u"uno"_s}},
        {u"uno"_s, {u"uno"_s}},
        {u"Uno"_s, {u"uno"_s, u"Uno"_s}},
        {u"dos tres"_s, {u"uno"_s, u"Uno"_s, u"dos tres"_s}},
    };
    for (const Step& step : steps) {
        form->tagField()->setText(step.typed);
        QTest::keyClick(form->tagField(), Qt::Key_Return);
        // The field must be emptied also when the input was refused, as in the second and third
        // steps.
        EXPECT_TRUE(form->tagField()->text().isEmpty());
        EXPECT_EQ(store->orgFor(s.id).tags, step.tags) << step.typed.toStdString();
        EXPECT_EQ(storedOrg(s.id).value(u"tags"_s).toVariant().toStringList(), step.tags);
    }
    Org twice = store->orgFor(s.id);
    // The field refuses duplicates, so the doubled tag is put in through the Store, as a file with
    // such tags would bring it.
    twice.tags = {u"x"_s, u"y"_s, u"x"_s};
    store->setOrg(s.id, twice);
    QList<TagChip*> chips = form->tagRow()->findChildren<TagChip*>();
    ASSERT_EQ(chips.size(), 3);
    // Removing the first x takes out both: of x, y, x only y is left, so three chips become one.
    chips.first()->removeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(storedOrg(s.id).value(u"tags"_s).toVariant().toStringList(), QStringList{u"y"_s});
    // Searched afresh: the list above was taken before the edit and still names the old chips.
    EXPECT_EQ(form->tagRow()->findChildren<TagChip*>().size(), 1);
}

// The shown status follows the end until one is picked.
TEST_F(SessionDetailTest, StatusPicker)
{
    // Taken once, so that the ends below share one reference. The clock only moves on from here,
    // which makes the exact-day case at least 24 hours old when it is looked at.
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        std::optional<QDateTime> end;
        QString shown;
    };
    // With no status picked, an end 23 hours ago is still in progress, one of 86400 seconds (24
    // hours) is pending, and a session without an end is pending too.
    const QList<Case> cases = {
        {now.addSecs(-23 * 3600), u"En curso"_s},
        {now.addSecs(-86400), u"Pendiente"_s},
        {std::nullopt, u"Pendiente"_s},
    };
    for (const Case& c : cases) {
        SessionInfo s = bare(u"s-status"_s);
        // Nothing is picked inside this loop, so the same id can serve all three cases without a
        // stored status getting in the way.
        s.end = c.end;
        SessionDetail detail(*store, s);
        EXPECT_EQ(detail.organisation()->statusPicker()->currentText(), c.shown);
    }
    SessionInfo s = bare(u"s-status"_s);
    s.end = now.addSecs(-60);
    SessionDetail detail(*store, s);
    QComboBox* picker = detail.organisation()->statusPicker();
    // The premise for the next step: the status shown now comes from the recent end, not from a
    // choice. The signal is emitted by hand because QComboBox does not send activated when the
    // index is set from code.
    ASSERT_EQ(picker->currentText(), u"En curso"_s);
    // Picking the status already shown still fixes it.
    emit picker->activated(picker->currentIndex());
    EXPECT_EQ(storedOrg(s.id).value(u"statusSet"_s), QJsonValue(true));
    EXPECT_EQ(storedOrg(s.id).value(u"status"_s).toString(), statusRawValue(Status::enCurso));
    // Five days old, this would read "Pendiente" by the rule above; the stored choice must win
    // over it.
    s.end = now.addSecs(-5 * 86400);
    // The detail is given the changed session in place, and the picker fetched earlier goes on
    // being used.
    detail.setSession(s);
    EXPECT_EQ(picker->currentText(), u"En curso"_s);
    emit picker->activated(picker->findText(u"Bloqueada"_s));
    EXPECT_EQ(storedOrg(s.id).value(u"status"_s).toString(), statusRawValue(Status::bloqueada));
}

// Typing in "Notas" and "Siguiente paso" writes each keystroke; a rescan
// during typing keeps text, cursor and focus; the pin flips at once.
// The organisation page shows the scroll bars its size needs from the
// frame it is first shown in, narrow or wide, with few prompts or many, and
// after a resize, before any turn of the event loop.
TEST_F(SessionDetailTest, TheOrganisationPageHasItsScrollBarsFromItsFirstFrame)
{
    struct Case
    {
        int prompts;
        QSize size;
        bool tall;
    };
    // Three prompts fit in a page 900 high; three hundred do not at 640, in a wide window or a
    // narrow one.
    const Case cases[] = {{3, {900, 900}, false}, {300, {900, 640}, true}, {300, {420, 640}, true}};
    for (const Case& c : cases) {
        SessionInfo s = bare(u"s-bars"_s);
        for (int i = 0; i < c.prompts; ++i)
            s.prompts << u"Revisa el módulo %1 y corrige la prueba que falla al arrancar"_s.arg(i);
        QWidget window;
        window.resize(c.size);
        // The window is visible before the detail exists, so the detail's first show is also its
        // first frame.
        window.show();
        auto* detail = new SessionDetail(*store, s, &window);
        // The window has no layout, so the detail is sized by hand, here and again after the
        // resize.
        detail->setGeometry(window.rect());
        detail->show();
        // A QScrollArea keeps its widget inside the viewport, so the scroll area is two parents
        // above the form.
        auto* page = qobject_cast<QScrollArea*>(detail->organisation()->parentWidget()->parentWidget());
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->horizontalScrollBar()->isVisibleTo(page)) << c.prompts << " " << c.size.width();
        EXPECT_EQ(page->verticalScrollBar()->isVisibleTo(page), c.tall) << c.prompts << " " << c.size.width();
        // The content takes exactly the width left beside the vertical bar; if it kept the full
        // width, the page would need a horizontal bar as well.
        EXPECT_EQ(page->widget()->width(), page->viewport()->width());
        // From 900 to 1100 or from 420 to 620 wide. No events are processed between the resize and
        // the checks.
        window.resize(c.size.width() + 200, c.size.height());
        detail->setGeometry(window.rect());
        EXPECT_FALSE(page->horizontalScrollBar()->isVisibleTo(page));
        EXPECT_EQ(page->widget()->width(), page->viewport()->width());
    }
}

TEST_F(SessionDetailTest, TypingIsSavedAndSurvivesARescan)
{
    // Two prompts, the second of two lines: the list must count messages and not lines, so the
    // heading says (2).
    writeClaudeLog(u"s-notes"_s,
                   {userLine(u"s-notes"_s, u"Arregla el login"_s), userLine(u"s-notes"_s, u"Y los tests\nlínea 2"_s)});
    rescan();
    SessionDetail detail(*store, sessionOf(*store, u"s-notes"_s));
    detail.show();
    EXPECT_EQ(detail.organisation()->promptList()->model()->rowCount(), 2);
    EXPECT_EQ(detail.organisation()->promptsHeading()->text(), u"Lo que pediste en esta sesión (2)"_s);
    EXPECT_EQ(detail.organisation()->findChild<QLabel*>() != nullptr, true);
    QPlainTextEdit* notes = detail.organisation()->notesEditor();
    notes->setFocus();
    // Sent as four separate key presses, each of which is an edit; the file must end up with the
    // last one.
    QTest::keyClicks(notes, u"hola"_s);
    store->waitForOrgWrites();
    EXPECT_EQ(storedOrg(u"s-notes"_s).value(u"notes"_s).toString(), u"hola"_s);
    QTextCursor cursor = notes->textCursor();
    // Between "ho" and "la". Setting the editor's text again would send the cursor back to 0, so
    // position 2 afterwards shows that the text was left alone.
    cursor.setPosition(2);
    notes->setTextCursor(cursor);
    rescan();
    // What a rescan leads to: the same session with fresh data, given to a form that is being
    // edited.
    detail.setSession(sessionOf(*store, u"s-notes"_s));
    EXPECT_EQ(notes->toPlainText(), u"hola"_s);
    EXPECT_EQ(notes->textCursor().position(), 2);
    // Where the platform has made no window active there is no focus to keep, so it is not asked
    // for.
    EXPECT_TRUE(notes->hasFocus() || !QApplication::activeWindow());
    QTest::keyClicks(detail.organisation()->nextStepField(), u"revisar"_s);
    store->waitForOrgWrites();
    EXPECT_EQ(storedOrg(u"s-notes"_s).value(u"nextStep"_s).toString(), u"revisar"_s);

    EXPECT_EQ(detail.pinButton()->toolTip(), u"Fijar arriba"_s);
    detail.pinButton()->click();
    EXPECT_EQ(detail.pinButton()->toolTip(), u"Quitar de fijadas"_s);
    EXPECT_EQ(storedOrg(u"s-notes"_s).value(u"pinned"_s), QJsonValue(true));
}

// The transcript is read only on "Conversación", on the pool; the switch
// shows tool entries without reading again; system entries never draw.
TEST_F(SessionDetailTest, TranscriptTab)
{
    const QString id = u"s-talk"_s;
    // Tool entries alone: once read, the transcript has two entries but no rows until the switch
    // is on, which tells "not loaded" from "loaded and hidden".
    const QString path = writeClaudeLog(id, {toolLine(id), toolLine(id)});
    rescan();
    SessionDetail detail(*store, sessionOf(*store, id));
    detail.resize(700, 600);
    detail.show();
    // The detail opened on the form, so nothing has been read yet.
    EXPECT_FALSE(detail.transcript()->entries().has_value());
    detail.segments()->setCurrentIndex(2);
    // The read runs on the pool: the tab shows the loading text meanwhile.
    EXPECT_TRUE(detail.transcript()->loadingLabel()->isVisible());
    EXPECT_EQ(detail.transcript()->loadingLabel()->text(), u"Cargando conversación…"_s);
    ASSERT_TRUE(loaded(detail));
    EXPECT_TRUE(detail.transcript()->toolsSwitch()->isVisible());
    EXPECT_TRUE(detail.transcript()->rows().isEmpty());
    // What the file says now is not read again by the switch.
    writeClaudeLog(id, {userLine(id, u"otra cosa"_s)});
    // The file now holds one user message. Two rows prove that the switch works on the entries
    // already in memory; a new read would give one.
    detail.transcript()->toolsSwitch()->setChecked(true);
    EXPECT_EQ(detail.transcript()->rows().size(), 2);
    detail.transcript()->toolsSwitch()->setChecked(false);
    EXPECT_TRUE(detail.transcript()->rows().isEmpty());
    // Going to the form and back must not replace the entries either: still two, not the one now
    // in the file.
    detail.segments()->setCurrentIndex(1);
    detail.segments()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(detail.transcript()->entries()->size(), 2);
    Q_UNUSED(path);

    TranscriptView view(Source::codex);
    view.resize(700, 600);
    view.show();
    // Given directly, without a file, to have one entry of each of these kinds. The system entry
    // must be missing with the switch off and also with it on.
    view.setEntries(QList<Entry>{{0, Entry::Kind::system, u"sistema"_s, {}},
                                 {1, Entry::Kind::user, u"pregunta"_s, {}},
                                 {2, Entry::Kind::assistant, u"respuesta"_s, {}}});
    EXPECT_EQ(rowTexts(view), (QStringList{u"Tú"_s, u"Codex"_s}));
    view.toolsSwitch()->setChecked(true);
    EXPECT_EQ(rowTexts(view), (QStringList{u"Tú"_s, u"Codex"_s}));
}

// Answers carry the name of the session's tool.
TEST(TranscriptView, LabelsBySource)
{
    // One answer is enough, as the label depends on the view's source and not on the entry.
    const QList<Entry> entries = {{0, Entry::Kind::assistant, u"hecho"_s, {}}};
    const QList<std::pair<Source, QString>> cases = {
        {Source::claude, u"Claude"_s}, {Source::codex, u"Codex"_s}, {Source::chatgpt, u"ChatGPT"_s}};
    for (const auto& [source, label] : cases) {
        TranscriptView view(source);
        view.resize(700, 600);
        view.show();
        view.setEntries(entries);
        ASSERT_EQ(view.rows().size(), 1);
        QStringList texts;
        // The labels are searched by text, since the row also holds others.
        for (QLabel* l : view.rows().first()->findChildren<QLabel*>())
            texts.append(l->text());
        EXPECT_TRUE(texts.contains(label)) << label.toStdString();
    }
}

// A read that ends after the loader moved to another session is dropped.
TEST(TranscriptLoad, StaleReadIsDropped)
{
    // Starts at 0, so a read blocks until the test releases it. Declared before the loader, it
    // outlives the reads that wait on it.
    QSemaphore release;
    // This reader replaces the real one and puts the session's id in the entry's text; the path is
    // ignored.
    TranscriptLoad load(nullptr, [&release](const SessionInfo& info, const QString&) {
        release.acquire();
        return QList<Entry>{{0, Entry::Kind::user, info.id, {}}};
    });
    QSignalSpy spy(&load, &TranscriptLoad::loaded);
    // The read of a starts and stays blocked, so it is certainly unfinished when the loader moves
    // on to b.
    load.start(bare(u"a"_s), u"/nada"_s);
    EXPECT_TRUE(load.running());
    // From here on the result of a is out of date, though its read cannot be called back and will
    // still finish.
    load.reset(u"b"_s);
    release.release();
    // The first permit lets one read go and the release after this the other. Two reads and two
    // permits: both finish, in whichever order the pool runs them.
    load.start(bare(u"b"_s), u"/nada"_s);
    release.release();
    ASSERT_TRUE(spy.wait(20000));
    // Leaves time for a late signal from the dropped read, which would make the count two.
    QTest::qWait(100);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.first().first().toString(), u"b"_s);
}

// The detail on each tab, and a transcript with prose, links and code,
// light and dark, into QV_RENDER_DIR when it is set.
TEST_F(SessionDetailTest, Renders)
{
    const QString id = u"s-render"_s;
    // One log with what the page must draw: prose with a bare address, bold text, a web link, a
    // file link, a code block and a tool call.
    writeClaudeLog(id,
                   {userLine(id, u"¿Puedes revisar la función de suma? Mira https://example.org"_s),
                    answerLine(id, u"Claro. El **fallo** está en el bucle; mira la [guía](https://example.org/guia) "
                                   "y no el [archivo](file:///etc/hosts).\n\n```c++\nint suma(int a, int b) {\n"
                                   "    return a + b; // antes restaba\n}\n```\nListo."_s),
                    toolLine(id)});
    rescan();
    SessionInfo s = sessionOf(*store, id);
    Org org = store->orgFor(id);
    org.tags = {u"login"_s, u"urgente"_s};
    org.notes = u"Revisar con el equipo."_s;
    org.nextStep = u"Probar en producción"_s;
    // Fills the form too, so that its tab is not drawn empty.
    store->setOrg(id, org);
    // Empty when the variable is not set: the pages are still drawn and checked, but no picture is
    // saved.
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, Palettes::light()}, std::pair{u"dark"_s, Palettes::dark()}}) {
        // Set for the whole application before the detail is built, so its widgets start out with
        // these colours.
        QApplication::setPalette(palette);
        SessionDetail detail(*store, s);
        // Makes the detail paint its own background from the palette, which a grabbed picture
        // would otherwise have to get from a window behind it.
        detail.setAutoFillBackground(true);
        detail.resize(760, 640);
        detail.show();
        const QList<std::pair<int, QString>> tabs = {
            {0, u"terminal"_s}, {1, u"organisation"_s}, {2, u"conversation"_s}};
        for (const auto& [index, tab] : tabs) {
            detail.segments()->setCurrentIndex(index);
            if (index == 2) {
                ASSERT_TRUE(loaded(detail));
                // Code is coloured off the GUI thread after its first paint.
                detail.grab();
                // Waits for the code views one by one; a picture taken sooner could show plain
                // code in one run and coloured code in the next.
                for (const CodeLinesView* code : detail.findChildren<CodeLinesView*>())
                    ASSERT_TRUE(waitFor([&] { return code->coloured(); }, 20000));
            }
            QApplication::processEvents();
            QApplication::processEvents();
            const QImage image = detail.grab().toImage();
            EXPECT_FALSE(image.isNull());
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(u"detail-%1-%2.png"_s.arg(tab, name)));
        }
        // The loop leaves "Conversación" as the session's stored tab. It is set back so that the
        // detail of the second palette starts as the first did.
        store->setTab(id, DetailTab::organisation);
    }
    // The palette belongs to the whole process; the default goes back for the tests that follow.
    QApplication::setPalette(QPalette());
}

namespace {

QStringList factTexts(const SessionDetail& detail)
{
    // Read anew on each call: the labels may change when a rescan updates the detail.
    QStringList out;
    for (QLabel* l : detail.facts())
        out.append(l->text());
    return out;
}

QString promptsHeading(const SessionDetail& detail)
{
    // Found by the start of its text because the count in brackets varies. Gives an empty string
    // when there is none, which no expected heading equals.
    for (QLabel* l : detail.organisation()->findChildren<QLabel*>())
        if (l->text().startsWith(u"Lo que pediste en esta sesión"_s))
            return l->text();
    return {};
}

} // namespace

// The resume button is the blue prominent button, the pin a blue icon
// toggle lit while pinned, and the source shows as the sidebar's family
// badge with its symbol.
TEST_F(SessionDetailTest, HeaderLooks)
{
    for (const Source source : {Source::claude, Source::codex, Source::chatgpt}) {
        SessionDetail detail(*store, bare(u"s-look"_s, source));
        EXPECT_NE(BlueButtonStyle::of(detail.resumeButton()), nullptr);
        ASSERT_NE(detail.sourceBadge(), nullptr);
        // Compared with what the shared badge function gives, so a change of the badges themselves
        // does not break this test; the symbol is checked apart because an empty one would compare
        // equal.
        EXPECT_EQ(detail.sourceBadge()->badge(), Badges::sourceBadge(source, false).badge);
        EXPECT_FALSE(detail.sourceBadge()->badge().symbol.isEmpty());
        EXPECT_EQ(detail.sourceBadge()->accessibleName(), Badges::sourceBadge(source, false).tooltip);
    }
    SessionDetail detail(*store, bare(u"s-pin"_s));
    detail.show();
    ASSERT_EQ(detail.pinButton()->buttonStyle(), ButtonStyle::BlueIconButtonStyle);
    EXPECT_FALSE(detail.pinButton()->isActive());
    // Two clicks, on and off. After each, the look of the button and the stored pin are both
    // checked, since either could change without the other.
    QTest::mouseClick(detail.pinButton(), Qt::LeftButton);
    EXPECT_TRUE(detail.pinButton()->isActive());
    EXPECT_TRUE(store->orgFor(u"s-pin"_s).pinned);
    QTest::mouseClick(detail.pinButton(), Qt::LeftButton);
    EXPECT_FALSE(detail.pinButton()->isActive());
    EXPECT_FALSE(store->orgFor(u"s-pin"_s).pinned);
}

// With no terminal application on the system the external resume is
// offered disabled, with the reason; with one it carries its name.
TEST_F(SessionDetailTest, WithoutATerminalApplicationTheExternalResumeSaysWhy)
{
    // An empty folder takes the place of the search path, so the terminals installed on this
    // machine are not found.
    const QString bin = Sandbox::current().root() + u"/terminales"_s;
    ASSERT_TRUE(QDir().mkpath(bin));
    ExternalTerminal::setSearchPath(bin);
    SessionDetail detail(*store, bare(u"s-ext"_s));
    QAction* item = menuAction(detail, u"Reanudar en ventana de terminal (No hay ninguna aplicación de terminal "
                                       "instalada)"_s);
    ASSERT_NE(item, nullptr) << menuTexts(detail).join(u" | "_s).toStdString();
    // The item stays in the menu, where its text can give the reason, and cannot be triggered.
    EXPECT_FALSE(item->isEnabled());

    writeFile(bin + u"/xterm"_s, "#!/bin/sh\nexit 0\n");
    // A freshly written file has no execute permission, so it is given here to make the script
    // look like an installed program.
    QFile::setPermissions(bin + u"/xterm"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The same detail is asked again: the lookup emits the menu's opening signal, and the item
    // must follow what is on the path at that moment.
    item = menuAction(detail, u"Reanudar en ventana de XTerm"_s);
    ASSERT_NE(item, nullptr) << menuTexts(detail).join(u" | "_s).toStdString();
    EXPECT_TRUE(item->isEnabled());
    // The path was set through a static call and would last beyond this test, so it is cleared at
    // the end.
    ExternalTerminal::setSearchPath(std::nullopt);
}

// A rescan that re-reads the selected session's grown log brings the new
// counts into the header and the form at once, without reselecting.
TEST_F(SessionDetailTest, ARescanOfTheGrownLogUpdatesTheDetailInPlace)
{
    const QString id = u"s-crece"_s;
    // One question and one answer: only the user's line counts in the fact and in the heading, so
    // both say 1.
    const QString path = writeClaudeLog(id, {userLine(id, u"primera"_s), answerLine(id, u"vale"_s)});
    rescan();
    SessionDetail detail(*store, sessionOf(*store, id));
    detail.show();
    EXPECT_TRUE(factTexts(detail).contains(u"1 mensaje tuyo"_s)) << factTexts(detail).join(u" | "_s).toStdString();
    EXPECT_EQ(promptsHeading(detail), u"Lo que pediste en esta sesión (1)"_s);

    // The file is written again whole, with the first two lines unchanged, as if three had been
    // appended: questions go from one to three.
    writeClaudeLog(id, {userLine(id, u"primera"_s), answerLine(id, u"vale"_s), userLine(id, u"segunda"_s),
                        answerLine(id, u"hecho"_s), userLine(id, u"tercera"_s)});
    rescan();
    EXPECT_TRUE(factTexts(detail).contains(u"3 mensajes tuyos"_s)) << factTexts(detail).join(u" | "_s).toStdString();
    // The size is taken from the file on disk, as the session here is a real log and not the 2048
    // of bare().
    EXPECT_TRUE(factTexts(detail).contains(QLocale().formattedDataSize(QFileInfo(path).size())));
    EXPECT_EQ(promptsHeading(detail), u"Lo que pediste en esta sesión (3)"_s);
    // setSession() is not called in this test, so the detail must have taken the new session from
    // the Store by itself.
    EXPECT_EQ(detail.session().userCount, 3);
}

// The header (badge, blue resume button, pin lit) and the transcript of a
// 15,000-character answer at its end, light and dark, into QV_RENDER_DIR.
TEST_F(SessionDetailTest, RendersTheHeaderAndALongAnswer)
{
    const QString id = u"s-render-largo"_s;
    QString answer;
    for (int p = 0; p < 39; ++p) {
        // The number is put in before the text is repeated, so the three copies in a paragraph
        // carry the same one.
        answer += u"Párrafo %1: la respuesta explica con **detalle** cada paso del cambio y por qué se hace así. "_s
                      .arg(p + 1)
                      .repeated(3)
                  + u"\n\n"_s;
        // p counts from 0, so blocks follow paragraphs 10, 20 and 30, and the last one, 39: four
        // blocks in all.
        if (p % 10 == 9 || p == 38) {
            answer += u"```python\n"_s;
            for (int l = 0; l < 20; ++l)
                answer += u"resultado_%1 = calcular(%1, margen=%1)\n"_s.arg(l);
            // A line found in the last block alone, by which the test later knows that it has
            // reached the end.
            if (p == 38)
                answer += u"print(\"última línea del último bloque\")\n"_s;
            answer += u"```\n\n"_s;
        }
    }
    // The padding goes in front, so the answer still ends with its last code block.
    while (answer.size() < 15000)
        answer.prepend(u"Contexto. "_s);
    writeClaudeLog(id, {userLine(id, u"Explícame el cambio completo"_s), answerLine(id, answer)});
    rescan();
    Org org = store->orgFor(id);
    // Pinned through the Store before the detail exists, so the button must be lit from the start.
    org.pinned = true;
    store->setOrg(id, org);
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, Palettes::light()}, std::pair{u"dark"_s, Palettes::dark()}}) {
        QApplication::setPalette(palette);
        SessionDetail detail(*store, sessionOf(*store, id));
        detail.setAutoFillBackground(true);
        detail.resize(900, 700);
        detail.show();
        detail.segments()->setCurrentIndex(2);
        ASSERT_TRUE(loaded(detail));
        QApplication::processEvents();
        EXPECT_TRUE(detail.pinButton()->isActive());
        // Sent to the column, which does the scrolling; it brings the last block into sight so
        // that it is painted.
        QTest::keyClick(detail.transcript()->column(), Qt::Key_End);
        detail.grab();
        // The last block, in sight at the end, is coloured after its first paint.
        const QList<CodeLinesView*> codes = detail.findChildren<CodeLinesView*>();
        // Fatal, because the search for the lowest block starts from the first.
        ASSERT_FALSE(codes.isEmpty());
        const CodeLinesView* last = codes.first();
        // The order of findChildren says nothing about the place on screen, so the lowest block is
        // chosen by its y in the detail's coordinates.
        for (const CodeLinesView* c : codes)
            if (c->mapTo(&detail, QPoint(0, 0)).y() > last->mapTo(&detail, QPoint(0, 0)).y())
                last = c;
        EXPECT_TRUE(last->block().code.contains(u"última línea del último bloque"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Painted again on each try, so that a block not yet painted when the wait began
                // still gets its colours asked for.
                detail.grab();
                return last->coloured();
            },
            20000));
        const QImage image = detail.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(u"detail-long-answer-end-%1.png"_s.arg(name)));
        // Puts the stored tab back for the second palette, whose detail then has to change to the
        // conversation as the first did.
        store->setTab(id, DetailTab::organisation);
    }
    QApplication::setPalette(QPalette());
}
