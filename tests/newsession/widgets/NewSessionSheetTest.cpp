// SPDX-License-Identifier: GPL-3.0-or-later
// The new-session sheet over the real store: what it shows for the tools
// the store knows, the model rows, the folder chooser and the hand-over of
// a folder, creating a smart session, and its pictures in both looks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "newsession/DefaultModelLoad.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "smart/widgets/SmartSetup.h"
#include "store/Store.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the sheet with clicks, key presses and input-method events, and reads the outcome from
// its widgets, its form, the store and the disk. The setup waits for the store to load and puts
// scripted answers in place of the dialogs. The helpers that type or list model rows work on the
// current sheet, so open must come first. Tool changes go through the store, also while the sheet
// is up. Tests that let the sheet close itself first release it from the fixture and follow it
// with a guarded pointer.
class Sheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<Store>();
        // The load runs in the background, hence the wait. If it does not finish in time, the
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(waitFor([&] { return !store->loading(); }, 120000));
        answers = std::make_shared<Prompter::Answers>();
        // The answers are shared, so a test can still set its own after this point, as the folder
        // test does.
        Prompter::install(answers);
    }
    // Takes the scripted answers out again, so they do not reach a later test.
    void TearDown() override { Prompter::install(nullptr); }

    NewSessionSheet* open(const ToolCheck::Status& tools)
    {
        // The tools come before the sheet is built, because its first choice of tool depends on
        // them.
        store->setTools(tools);
        // Replaces a sheet opened earlier in the same test.
        sheet = std::make_unique<NewSessionSheet>(*store, store->mainWindow());
        sheet->show();
        return sheet.get();
    }
    void type(const QString& text)
    {
        // As a keyboard or input method would: the field tells it was edited.
        sheet->nameField()->selectAll();
        // The committed text replaces the selection made above. Calling setText instead would not
        // emit textEdited, the signal that tells typing from a change made by the program.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(sheet->nameField(), &typed);
    }
    static ToolCheck::Status both()
    {
        // The sign-in state is left undetermined, which does not block creation.
        ToolCheck::Status s;
        s.claudePath = u"/usr/bin/claude"_s;
        s.codexPath = u"/usr/bin/codex"_s;
        return s;
    }
    QStringList modelRows() const
    {
        // Headings are rows too, so an index here is the same as in the picker.
        QStringList rows;
        for (int i = 0; i < sheet->modelPicker()->count(); ++i)
            rows << sheet->modelPicker()->itemText(i);
        return rows;
    }

    // Declared before the sheet and therefore destroyed after it, since the sheet is built on a
    // reference to the store.
    std::unique_ptr<Store> store;
    std::unique_ptr<NewSessionSheet> sheet;
    std::shared_ptr<Prompter::Answers> answers;
};

TEST_F(Sheet, CreationWaitsForANameAndAWorkingTool)
{
    // Claude has a data folder but no program, while Codex has its program.
    ToolCheck::Status folderOnly;
    folderOnly.claudeFolder = true;
    folderOnly.codexPath = u"/usr/bin/codex"_s;
    open(folderOnly);
    // Claude's data folder counts as installed for the choice, not for creating.
    EXPECT_TRUE(sheet->claudeChoice()->isChecked());
    // With a name in place, the missing program is the only thing left that can hold creation
    // back.
    type(u"Tienda"_s);
    EXPECT_TRUE(sheet->problemLabel()->isVisible());
    EXPECT_EQ(sheet->problemLabel()->text(),
              u"Claude Code no está instalado en tu equipo. Instálalo y pulsa «Buscar de nuevo» en el aviso de la "
              "ventana principal."_s);
    EXPECT_FALSE(sheet->createButton()->isEnabled());

    // Codex is there; only a name of blanks still holds creation back.
    sheet->codexChoice()->click();
    EXPECT_FALSE(sheet->problemLabel()->isVisible());
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    type(u" \t "_s);
    EXPECT_FALSE(sheet->createButton()->isEnabled());

    // A sign-in never determined passes; an explicit "no" blocks.
    ToolCheck::Status out = both();
    // Reaches the open sheet through the store; no new sheet is made.
    store->setTools(out);
    type(u"Tienda"_s);
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    // Codex is still the tool chosen above, so its sign-in is the one that decides.
    out.codexSignedIn = false;
    store->setTools(out);
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    EXPECT_EQ(sheet->problemLabel()->text(),
              u"Codex está instalado, pero no has iniciado sesión. Ábrelo en una terminal y entra con tu cuenta."_s);
}

TEST_F(Sheet, WithoutClaudeItOpensOnCodexAndItsCatalogue)
{
    ToolCheck::Status codexOnly;
    codexOnly.codexPath = u"/usr/bin/codex"_s;
    open(codexOnly);
    EXPECT_TRUE(sheet->codexChoice()->isChecked());
    const QStringList rows = modelRows();
    // Guards the indexing below; it takes the default row and the heading after it.
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[1], u"ChatGPT · Codex"_s);
    // The first row is the tool's default; it is worked out off the GUI
    // thread, and says "modelo actual" until it is known.
    EXPECT_TRUE(rows[0].startsWith(u"Predeterminado (recomendado)"_s));
    // The default row carries no model id of its own, so it cannot be mistaken for an explicit
    // choice.
    EXPECT_TRUE(sheet->modelPicker()->itemData(0).toString().isEmpty());
    // Claude's rows, with its further models apart.
    sheet->claudeChoice()->click();
    const QStringList claude = modelRows();
    EXPECT_EQ(claude[1], u"Claude"_s);
    EXPECT_TRUE(claude.contains(u"Más modelos"_s));
    // Item flags are only reachable through the standard item model behind the picker.
    auto* model = qobject_cast<QStandardItemModel*>(sheet->modelPicker()->model());
    ASSERT_TRUE(model);
    // Row 1 is the heading "Claude", which must not be selectable as if it were a model.
    EXPECT_FALSE(model->item(1)->flags() & Qt::ItemIsSelectable);
}

TEST_F(Sheet, ChooserFillsOnlyABlankNameAndAHandedFolderReplacesIt)
{
    open(both());
    const QString chosen = Sandbox::current().root() + u"/elegida"_s;
    QDir().mkpath(chosen);
    // The file makes the chosen folder non-empty, unlike the one handed over later. The form's
    // versioning differs between the two: off here, on there.
    writeFile(chosen + u"/nota.txt"_s, "x");
    QString asked;
    // Stands in for the folder dialog. It captures locals by reference, which is fine as long as
    // it is called before the test ends.
    answers->path = [&](const QString& kind, const QString& message) -> std::optional<QString> {
        asked = kind + u'|' + message;
        return chosen;
    };
    sheet->chooseButton()->click();
    // The answer does not arrive within the click, so the form is polled until the folder is
    // there.
    ASSERT_TRUE(waitFor([&] { return sheet->form().customFolder.has_value(); }));
    EXPECT_EQ(asked, u"folder|Elige la carpeta de la sesión (puedes crear una nueva)"_s);
    // The name field was blank, so it takes the folder's last path part.
    EXPECT_EQ(sheet->nameField()->text(), u"elegida"_s);
    EXPECT_FALSE(sheet->defaultFolderButton()->isHidden());
    EXPECT_EQ(sheet->hintLabel()->text(),
              u"Se usará esa carpeta tal como está; no se le agrega nada hasta que lo pidas."_s);
    EXPECT_FALSE(sheet->form().versioning());

    type(u"Mi nombre"_s);
    sheet->chooseButton()->click();
    // The same folder is already in the form, so there is no change to wait for; a fixed pause
    // gives the second answer time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(sheet->nameField()->text(), u"Mi nombre"_s);

    // A folder handed over while the sheet is open wins over what was typed.
    const QString handed = Sandbox::current().root() + u"/desde-archivos"_s;
    QDir().mkpath(handed);
    store->mainWindow()->setNewSessionFolder(handed);
    EXPECT_EQ(sheet->nameField()->text(), u"desde-archivos"_s);
    EXPECT_EQ(sheet->form().customFolder, handed);
    // The sheet takes the folder out of the window model, so it is not handed over a second time.
    EXPECT_FALSE(store->mainWindow()->newSessionFolder().has_value());
    EXPECT_TRUE(sheet->form().versioning());

    // Going back to the default folder clears the custom one, and the button that offers it hides
    // again.
    sheet->defaultFolderButton()->click();
    EXPECT_FALSE(sheet->form().customFolder.has_value());
    EXPECT_TRUE(sheet->defaultFolderButton()->isHidden());
}

TEST_F(Sheet, SmartModesNeedBothToolsAndCreateASmartSession)
{
    ToolCheck::Status claudeOnly;
    claudeOnly.claudePath = u"/usr/bin/claude"_s;
    open(claudeOnly);
    // Raised by hand because the test builds the sheet itself; closing must lower it, which the
    // last line checks.
    store->mainWindow()->setShowNewSession(true);
    type(u"Ahorro"_s);
    sheet->modeGroup()->button(1)->click();
    // Smart modes replace the choice of a single tool with their own setup slot.
    EXPECT_FALSE(sheet->claudeChoice()->isVisible());
    EXPECT_TRUE(sheet->smartSetupSlot()->isVisible());
    EXPECT_EQ(sheet->problemLabel()->text(), u"Este modo necesita Claude Code y Codex, y falta Codex."_s);
    EXPECT_FALSE(sheet->createButton()->isEnabled());

    // Codex appears while the sheet is open, and the name typed earlier still counts, so creation
    // becomes possible without touching the form.
    store->setTools(both());
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    // The sheet deletes itself when it closes. The fixture must give up ownership first, or it
    // would be deleted twice; the guarded pointer turns null when it is gone.
    QPointer<NewSessionSheet> watched = sheet.release();
    QTest::keyClick(watched, Qt::Key_Return);
    // Creation goes on after the key press returns, so the session is awaited in the store.
    ASSERT_TRUE(waitFor([&] { return !store->smart().isEmpty(); }));
    const SmartSession& s = store->smart().first()->session();
    EXPECT_EQ(s.name, u"Ahorro"_s);
    EXPECT_EQ(s.cwd, NewSessionForm::base() + u"/Ahorro"_s);
    EXPECT_EQ(s.id, s.id.toUpper());
    // The new folder is also a Git repository.
    EXPECT_TRUE(QFileInfo(s.cwd + u"/.git"_s).isDir());
    // The store asks the window to select the new session, by its id behind the "smart:" prefix.
    EXPECT_EQ(store->selectRequest(), u"smart:"_s + s.id);
    // Closed, and the window may show a new sheet again.
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
    EXPECT_FALSE(store->mainWindow()->showNewSession());
}

TEST_F(Sheet, TheSmartSetupFillsTheSlotAndItsEnginesAreStored)
{
    open(both());
    store->mainWindow()->setShowNewSession(true);
    type(u"Mixta"_s);
    sheet->modeGroup()->button(2)->click();
    SmartSetup* setup = sheet->smartSetup();
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_TRUE(setup->claudeChoice()->isChecked());
    // The two kinds of work start on opposite families: Claude for the complex one, OpenAI for the
    // simple one.
    EXPECT_EQ(setup->simpleFamilyShown(), Family::openai);
    // Moving the complex work to OpenAI moves the simple work to Claude, so both engines change
    // with one click.
    setup->openaiChoice()->click();
    EXPECT_EQ(sheet->form().complex, (NewSessionForm::Engine{Source::codex, QString()}));
    EXPECT_EQ(sheet->form().simple, (NewSessionForm::Engine{Source::claude, u"claude-haiku-5-5"_s}));
    EXPECT_EQ(setup->simpleFamilyShown(), Family::claude);
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    QPointer<NewSessionSheet> watched = sheet.release();
    QTest::keyClick(watched, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !store->smart().isEmpty(); }, 30000));
    const QString id = store->smart().first()->session().id;
    // Read back from the session's file and decoded, not taken from the object in memory, so this
    // checks what was really saved.
    const std::optional<SmartSession> saved =
        decodeSmartSession(readFile(SmartRunner::folder() + u'/' + id + u".json"_s));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->mode, SmartMode::mixto);
    EXPECT_EQ(saved->complex, (Engine{Source::codex, QString()}));
    EXPECT_EQ(saved->simple, (Engine{Source::claude, u"claude-haiku-5-5"_s}));
    EXPECT_EQ(store->selectRequest(), u"smart:"_s + id);
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
}

TEST_F(Sheet, EscapeCancelsAndChangesNothing)
{
    open(both());
    store->mainWindow()->setShowNewSession(true);
    // With both tools and a name the sheet could create a session. That nothing appears is then
    // due to Escape, not to a blocked form.
    type(u"Nada"_s);
    QPointer<NewSessionSheet> watched = sheet.release();
    QTest::keyClick(watched, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
    EXPECT_FALSE(store->mainWindow()->showNewSession());
    EXPECT_TRUE(store->pending().isEmpty());
    // Neither a pending session nor a folder with the typed name may remain.
    EXPECT_FALSE(QFileInfo::exists(NewSessionForm::base() + u"/Nada"_s));
}

TEST_F(Sheet, TheDefaultModelArrivesFromThePool)
{
    // Written before the loader exists, so that its background read finds this model.
    writeFile(Paths::home() + u"/.claude/settings.json"_s, R"({"model":"claude-opus-4-1"})");
    DefaultModelLoad load;
    // Until the background work is done, the caller gets a placeholder instead of being made to
    // wait.
    EXPECT_EQ(load.option(Source::claude), DefaultModelLoad::waiting());
    ASSERT_TRUE(waitFor([&] { return load.loaded(Source::claude); }));
    // The background result must equal the one computed directly: the pool changes when the answer
    // comes, not what it is.
    EXPECT_EQ(load.option(Source::claude), Models::defaultOption(Source::claude));
}

TEST_F(Sheet, GrowsWithItsProblemLineAndClipsNothing)
{
    // Claude is usable and Codex is not signed in, so switching the choice later brings up the
    // problem line without any other change.
    ToolCheck::Status tools = both();
    tools.codexSignedIn = false;
    open(tools);
    type(u"Tienda"_s);
    // Gives the layout time to settle before sizes are read.
    QTest::qWait(30);
    const QWidget* form = sheet->findChild<QWidget*>(u"newSessionForm"_s);
    ASSERT_TRUE(form);
    // Everything a row holds fits its row; the rows fit the form and the
    // form the sheet, with or without the problem line.
    const auto fits = [&] {
        QWidget* rows[] = {sheet->claudeChoice(), sheet->codexChoice(), sheet->modelPicker(), sheet->nameField()};
        for (QWidget* w : rows) {
            // Moved into the sheet's coordinates, since the widgets can sit at different depths.
            const QRect r(w->mapTo(sheet.get(), QPoint(0, 0)), w->size());
            // A widget lower than its minimum hint is clipped, and one outside the form's
            // rectangle sticks out.
            if (w->height() < w->minimumSizeHint().height() || !form->geometry().contains(r))
                return false;
        }
        return form->height() >= form->minimumSizeHint().height()
               && sheet->rect().contains(sheet->createButton()->geometry());
    };
    EXPECT_FALSE(sheet->problemLabel()->isVisible());
    EXPECT_TRUE(fits());
    const int before = sheet->height();

    sheet->codexChoice()->click();
    QTest::qWait(30);
    ASSERT_TRUE(sheet->problemLabel()->isVisible());
    // The problem line gets its room from a taller sheet, not from squeezed rows, which the next
    // check confirms.
    EXPECT_GT(sheet->height(), before);
    EXPECT_TRUE(fits());
    const QRect problem(sheet->problemLabel()->mapTo(sheet.get(), QPoint(0, 0)), sheet->problemLabel()->size());
    // The line must start below the form instead of covering its last row.
    EXPECT_GE(problem.top(), form->geometry().bottom());
    // The text wraps, so the height it needs depends on the width it was given.
    EXPECT_GE(sheet->problemLabel()->height(), sheet->problemLabel()->heightForWidth(sheet->problemLabel()->width()));
}

TEST_F(Sheet, RendersInBothLooks)
{
    for (const auto& [palette, look] :
         {std::pair{Palettes::light(), u"claro"_s}, std::pair{Palettes::dark(), u"oscuro"_s}}) {
        // Set on the application before the sheet is built, so its widgets start out in this look.
        QApplication::setPalette(palette);
        ToolCheck::Status tools = both();
        // Claude is left with only its data folder, the state that brings up the problem line for
        // the first picture.
        tools.claudePath.reset();
        tools.claudeFolder = true;
        open(tools);
        type(u"Página de mi tienda"_s);
        QTest::qWait(30);
        const QImage normal = sheet->grab().toImage();
        EXPECT_TRUE(normal.save(QStringLiteral(QV_BINARY_DIR) + u"/nueva-sesion-normal-"_s + look + u".png"_s));
        store->setTools(both());
        sheet->modeGroup()->button(2)->click();
        // Codex is taken away again after the mode is chosen, so the second picture shows a smart
        // mode with one of its tools missing.
        store->setTools(ToolCheck::Status{u"/usr/bin/claude"_s, {}, false, false, {}, {}});
        QTest::qWait(30);
        sheet->adjustSize();
        const QImage smart = sheet->grab().toImage();
        EXPECT_TRUE(smart.save(QStringLiteral(QV_BINARY_DIR) + u"/nueva-sesion-mixto-"_s + look + u".png"_s));
        // A grab is measured in device pixels. Divided by the pixel ratio it gives the logical
        // width: 1120 / 2 is 560.
        EXPECT_EQ(normal.width() / normal.devicePixelRatio(), 560);
        // Closed before the next round, so the change of palette and tools does not act on the old
        // sheet.
        sheet.reset();
    }
}

} // namespace
