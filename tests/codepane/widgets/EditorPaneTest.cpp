// SPDX-License-Identifier: GPL-3.0-or-later
// The editor pane and the show-editor button over a real window model and
// real project folders in the sandbox.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QUuid>

#include "Palettes.h"
#include "Sandbox.h"
#include "codepane/widgets/EditorPane.h"
#include "codepane/widgets/EmptyStateView.h"
#include "codepane/widgets/OpenEditorButton.h"
#include "ui/widgets/ButtonStyles.h"
#include "window/WindowModel.h"
#include "workspace/CodeWorkspaceModel.h"

using namespace Qt::StringLiterals;

namespace {

// Drives an editor pane through its setters and real mouse clicks, then checks both what it shows
// and what it writes back to the window model. SetUp makes two project folders and a window whose
// editor is open; a test then builds its pane with make() and feeds it folders through
// setSelectionCwd. The lock and the open flag live in the WindowModel, so they outlast a pane that
// is thrown away and rebuilt. A workspace that should appear or change is awaited with waitFor
// instead of being read right after the call. The last test needs no pane and puts two buttons on
// the same window model.
class EditorPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = Sandbox::current().root() + u"/proyectos/alfa"_s;
        b = Sandbox::current().root() + u"/proyectos/beta"_s;
        // A fatal failure here makes gtest skip the test body, so no test runs without its two
        // folders.
        ASSERT_TRUE(writeFile(a + u"/src/main.c"_s, "int main(void) { return 0; }\n"));
        ASSERT_TRUE(writeFile(b + u"/notas.md"_s, "# Notas\n"));
        window = std::make_unique<WindowModel>(1, QUuid::createUuid());
        // Open from the start, so the tests that close the editor see the flag go from true to
        // false.
        window->setEditorOpen(true);
    }
    void TearDown() override
    {
        // The pane goes first, then pool jobs get up to 30 seconds to end before the next test
        // writes the same folders.
        pane.reset();
        QThreadPool::globalInstance()->waitForDone(30000);
    }
    EditorPane& make()
    {
        // The new pane is built before the assignment deletes an old one; a test that must not
        // have both alive resets pane first.
        pane = std::make_unique<EditorPane>(window.get(), nullptr);
        pane->resize(900, 560);
        pane->show();
        return *pane;
    }
    // Null while no workspace is up, so a wait for a given root simply goes on until one appears.
    QString shownRoot() const { return pane->workspace() ? pane->workspace()->model().root() : QString(); }
    QStringList menuTexts()
    {
        // The menu is filled again before it is read, so the texts match the present selection and
        // lock. Separators become a dash to keep their position in the comparison.
        pane->fillProjectMenu();
        QStringList out;
        for (QAction* action : pane->projectMenuButton()->menu()->actions())
            out.append(action->isSeparator() ? u"—"_s : action->text());
        return out;
    }

    QString a, b;
    // Declared before pane and so destroyed after it, since the pane holds a raw pointer to this
    // model.
    std::unique_ptr<WindowModel> window;
    std::unique_ptr<EditorPane> pane;
};

} // namespace

TEST_F(EditorPaneTest, TheLockHoldsTheProjectWhileTheSelectionMoves)
{
    make();
    pane->setSelectionCwd(a);
    ASSERT_TRUE(waitFor([&] { return shownRoot() == a; }, 10000));
    EXPECT_EQ(pane->projectMenuButton()->text(), u"alfa"_s);
    EXPECT_EQ(pane->caption()->text(), u"Sigue a la terminal activa"_s);
    EXPECT_EQ(menuTexts(), (QStringList{u"✓ Seguir la terminal activa"_s, u"—"_s, u"Bloquear: alfa"_s}));

    QTest::mouseClick(pane->lockButton(), Qt::LeftButton);
    EXPECT_EQ(window->editorLock(), a);
    ASSERT_TRUE(waitFor([&] { return pane->caption()->text() == u"Proyecto bloqueado"_s; }, 10000));
    EXPECT_TRUE(pane->lockButton()->isActive());
    EXPECT_EQ(pane->lockButton()->toolTip(), u"Desbloquear: el editor vuelve a seguir a la terminal activa"_s);
    // Kept only to compare identity: the same pointer later proves that the workspace was not
    // rebuilt for the same root.
    CodeWorkspaceView* first = pane->workspace();

    pane->setSelectionCwd(b);
    EXPECT_EQ(shownRoot(), a);
    EXPECT_EQ(pane->workspace(), first);
    // The lock entry names the selected folder, not the shown one: alfa is on screen while the
    // menu offers beta. The tick is gone because a lock is set.
    EXPECT_EQ(menuTexts(), (QStringList{u"Seguir la terminal activa"_s, u"—"_s, u"Bloquear: beta"_s}));

    // Unlocking follows the selection again, with a fresh workspace.
    QTest::mouseClick(pane->lockButton(), Qt::LeftButton);
    EXPECT_FALSE(window->editorLock());
    ASSERT_TRUE(waitFor([&] { return shownRoot() == b; }, 10000));

    // A locked folder that is gone is kept but not shown.
    window->setEditorLock(a);
    ASSERT_TRUE(waitFor([&] { return shownRoot() == a; }, 10000));
    // The old pane goes before the folder does, so the new one meets a lock whose folder is
    // already missing.
    pane.reset();
    ASSERT_TRUE(QDir(a).removeRecursively());
    make();
    pane->setSelectionCwd(b);
    ASSERT_TRUE(waitFor([&] { return shownRoot() == b; }, 10000));
    // Falling back to the selection must not clear the lock, which is also why the menu below has
    // no tick.
    EXPECT_EQ(window->editorLock(), a);
    EXPECT_EQ(menuTexts(), (QStringList{u"Seguir la terminal activa"_s, u"—"_s, u"Bloquear: beta"_s}));
}

TEST_F(EditorPaneTest, WithoutAFolderTheEmptyStateExplainsAndCloses)
{
    make();
    // No folder at all, the home folder itself and a path that does not exist must all end in the
    // same empty state.
    for (const std::optional<QString>& cwd :
         {std::optional<QString>(), std::optional<QString>(Sandbox::current().home()),
          std::optional<QString>(Sandbox::current().root() + u"/no-existe"_s)}) {
        pane->setSelectionCwd(cwd);
        ASSERT_TRUE(waitFor([&] { return pane->emptyState() != nullptr; }, 10000));
        EXPECT_FALSE(pane->workspace());
        EXPECT_EQ(pane->emptyState()->title(), u"Sin proyecto"_s);
        EXPECT_EQ(pane->emptyState()->description(),
                  u"Abre una terminal o elige una sesión con carpeta para ver sus archivos."_s);
        EXPECT_EQ(pane->projectMenuButton()->text(), u"Sin proyecto"_s);
        EXPECT_FALSE(pane->lockButton()->isEnabled());
    }
    for (const bool dark : {false, true}) {
        pane->setPalette(dark ? Palettes::dark() : Palettes::light());
        waitFor([] { return true; }, 50);
        // The images are there to be looked at; nothing compares them, and the result of save is
        // not checked.
        pane->grab().toImage().save(QStringLiteral(QV_BINARY_DIR "/codepane-empty-")
                                    + (dark ? QStringLiteral("dark.png") : QStringLiteral("light.png")));
    }
    QTest::mouseClick(pane->emptyState()->actionButton(), Qt::LeftButton);
    EXPECT_FALSE(window->editorOpen());
}

TEST_F(EditorPaneTest, TheScreenshotFileOpensFirstAndCloseHidesThePane)
{
    // The path is relative to the project: "src/main.c" is expected back as the file of that name
    // under alfa.
    qputenv("QUORVANTEL_SHOT_FILE", "src/main.c");
    make();
    pane->setSelectionCwd(a);
    ASSERT_TRUE(waitFor([&] { return pane->workspace() && pane->workspace()->model().selectedFile(); }, 10000));
    EXPECT_EQ(pane->workspace()->model().selectedFile(), a + u"/src/main.c"_s);
    // The variable belongs to the whole process, so it is removed before other tests run.
    qunsetenv("QUORVANTEL_SHOT_FILE");
    QTest::mouseClick(pane->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window->editorOpen());
}

TEST_F(EditorPaneTest, TheShowEditorButtonTogglesAndExplains)
{
    window->setEditorOpen(false);
    // Both buttons watch one window model, so a click on either one must also update the other.
    OpenEditorButton home(Sandbox::current().home(), window.get());
    OpenEditorButton project(a, window.get());
    EXPECT_FALSE(home.isEnabled());
    EXPECT_EQ(home.toolTip(), u"Esta sesión no tiene una carpeta de proyecto"_s);
    EXPECT_EQ(home.accessibleName(), u"Editor"_s);
    EXPECT_TRUE(project.isEnabled());
    EXPECT_EQ(project.toolTip(), u"Mostrar el editor: ver los archivos generados y los cambios de cada versión"_s);

    QTest::mouseClick(&project, Qt::LeftButton);
    EXPECT_TRUE(window->editorOpen());
    EXPECT_TRUE(project.isActive());
    // An open editor can always be closed.
    EXPECT_TRUE(home.isEnabled());
    EXPECT_EQ(home.toolTip(), u"Ocultar el editor"_s);
    QTest::mouseClick(&home, Qt::LeftButton);
    EXPECT_FALSE(window->editorOpen());
}
