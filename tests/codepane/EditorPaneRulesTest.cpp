// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "codepane/EditorPaneRules.h"

using namespace Qt::StringLiterals;

namespace {

// Feeds plain Inputs values to the rules that choose the editor pane's folder, menu, captions and
// texts, without building a widget. SetUp makes three real project folders under the sandbox's
// home, because the rules treat a folder that is gone differently, and fills in only the home
// path. Each test then sets the fields its case needs and passes the same `in` to several rules,
// so their answers are compared for one and the same state.
class EditorPaneRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = Sandbox::current().home();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test's body, so no test
        // runs with the paths still empty.
        for (const QString& name : {u"A"_s, u"B"_s, u"C"_s})
            ASSERT_TRUE(QDir().mkpath(home + u"/proyectos/"_s + name));
        a = home + u"/proyectos/A"_s;
        b = home + u"/proyectos/B"_s;
        c = home + u"/proyectos/C"_s;
        in.home = home;
    }

    QString home, a, b, c;
    EditorPaneRules::Inputs in;
};

} // namespace

TEST_F(EditorPaneRulesTest, TheFolderShownFollowsLockTerminalAndSelection)
{
    // Only a name: nothing creates this folder.
    const QString gone = home + u"/proyectos/borrado"_s;
    const struct
    {
        std::optional<QString> lock;
        bool active;
        std::optional<QString> focused;
        std::optional<QString> selection;
        std::optional<QString> shown;
        bool locked;
    } cases[] = {
        {c, true, a, b, c, true},
        {std::nullopt, true, a, b, a, false},
        {std::nullopt, false, a, b, b, false},
        {std::nullopt, false, a, std::nullopt, a, false},
        {std::nullopt, true, home, b, b, false},
        {std::nullopt, true, home, std::nullopt, std::nullopt, false},
        // A lock on a folder that is gone is kept but not followed.
        {gone, true, a, b, a, false},
        {std::nullopt, false, std::nullopt, u""_s, std::nullopt, false},
    };
    // A usable lock wins (row 1 shows C), then the focused folder while the terminal is active
    // (row 2, A), then the selection (row 3, B). An inactive terminal's folder still serves when
    // nothing is selected (row 4). Home never counts as a project, and an empty selection counts
    // as none.
    for (const auto& k : cases) {
        // `in` is shared by the rows, so the four varying fields are all assigned each time.
        in.lock = k.lock;
        in.terminalActive = k.active;
        in.focusedFolder = k.focused;
        in.selectionCwd = k.selection;
        EXPECT_EQ(EditorPaneRules::folder(in), k.shown);
        EXPECT_EQ(EditorPaneRules::locked(in), k.locked);
        EXPECT_EQ(EditorPaneRules::caption(in), k.locked ? u"Proyecto bloqueado"_s : u"Sigue a la terminal activa"_s);
        EXPECT_EQ(EditorPaneRules::lockSymbol(in), k.locked ? u"pin.fill"_s : u"pin"_s);
        // Toggling drops a lock in force, otherwise it locks what is shown. With the vanished lock
        // of row 7 that means locking A, and with nothing shown there is nothing to lock.
        EXPECT_EQ(EditorPaneRules::lockAfterToggle(in), k.locked ? std::nullopt : k.shown);
    }
}

TEST_F(EditorPaneRulesTest, TheMenuListsTheSelectionThenEachTerminalFolderOnce)
{
    in.selectionCwd = b;
    // Of these six, home is no project, B is already listed as the selection, the second A is a
    // repeat and "nada" does not exist. That leaves B, A, C.
    in.terminalFolders = {a, home, b, a, home + u"/nada"_s, c};
    using Kind = EditorPaneRules::MenuEntry::Kind;
    EXPECT_EQ(EditorPaneRules::menu(in),
              (QList<EditorPaneRules::MenuEntry>{{Kind::follow, u"✓ Seguir la terminal activa"_s, {}},
                                                 {Kind::separator, {}, {}},
                                                 {Kind::lock, u"Bloquear: B"_s, b},
                                                 {Kind::lock, u"Bloquear: A"_s, a},
                                                 {Kind::lock, u"Bloquear: C"_s, c}}));
    // The lock moves the tick but not the entries: after the follow entry, the separator and B,
    // index 3 is still A.
    in.lock = a;
    const QList<EditorPaneRules::MenuEntry> locked = EditorPaneRules::menu(in);
    EXPECT_EQ(locked.at(0).label, u"Seguir la terminal activa"_s);
    EXPECT_EQ(locked.at(3).label, u"✓ Bloquear: A"_s);
    EXPECT_EQ(EditorPaneRules::menuLabel(in), u"A"_s);
    EXPECT_EQ(EditorPaneRules::menuSymbol(in), u"lock.fill"_s);
}

TEST_F(EditorPaneRulesTest, EmptyReasonsAndStartFile)
{
    // Home is the only folder known here, so there is no project to show and the reason names the
    // terminal by its label.
    in.focusedFolder = home;
    in.focusedLabel = u"zsh"_s;
    EXPECT_EQ(EditorPaneRules::emptyReason(in),
              u"La terminal activa («zsh») está en tu carpeta de inicio, que no se abre en el editor. Pulsa otra "
              u"terminal o elige un proyecto en el menú de arriba."_s);
    EXPECT_EQ(EditorPaneRules::menuLabel(in), u"Sin proyecto"_s);
    // The label is still "zsh", yet the text changes: the missing folder decides, not the label.
    in.focusedFolder.reset();
    EXPECT_EQ(EditorPaneRules::emptyReason(in),
              u"Abre una terminal o elige una sesión con carpeta para ver sus archivos."_s);

    // The file need not exist; src/main.c is never created.
    EXPECT_EQ(EditorPaneRules::startFile(a, u"src/main.c"_s), a + u"/src/main.c"_s);
    EXPECT_EQ(EditorPaneRules::startFile(a, QString()), std::nullopt);
    // This would resolve to a file in project B, and a start file must stay below the folder it is
    // given with.
    EXPECT_EQ(EditorPaneRules::startFile(a, u"../B/x"_s), std::nullopt);
}

TEST_F(EditorPaneRulesTest, TheButtonIsAvailableForAProjectFolder)
{
    // Either path is enough if it names a project folder; home alone is not.
    EXPECT_TRUE(EditorPaneRules::buttonAvailable(QString(), a, home));
    EXPECT_FALSE(EditorPaneRules::buttonAvailable(home, std::nullopt, home));
    EXPECT_TRUE(EditorPaneRules::buttonAvailable(b, std::nullopt, home));
    EXPECT_EQ(EditorPaneRules::buttonHelp(false, false), u"Esta sesión no tiene una carpeta de proyecto"_s);
    // The first flag wins: a shown editor can be hidden even when the second flag is false.
    EXPECT_EQ(EditorPaneRules::buttonHelp(true, false), u"Ocultar el editor"_s);
    EXPECT_EQ(EditorPaneRules::buttonHelp(false, true),
              u"Mostrar el editor: ver los archivos generados y los cambios de cada versión"_s);
}
