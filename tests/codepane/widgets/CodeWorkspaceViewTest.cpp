// SPDX-License-Identifier: GPL-3.0-or-later
// The code workspace on real git projects in the sandbox, offscreen: the
// tree with its marks, tabs and saving, the status bar, the menus and
// their dialogs, the versions pane. Renders light and dark PNGs
// (codepane-*.png in the build folder) for a reviewer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "WorkspaceFixture.h"
#include "codepane/widgets/CodeStatusBar.h"
#include "codepane/widgets/CodeTabStrip.h"
#include "codepane/widgets/EmptyStateView.h"
#include "codepane/widgets/FileTreeModel.h"
#include "codepane/widgets/FileTreeView.h"
#include "codepane/widgets/NewFilePopover.h"
#include "codepane/widgets/VersionListModel.h"
#include "codepane/widgets/VersionsPaneView.h"
#include "workspace/Trash.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/DiffView.h"
#include "workspace/widgets/GuideTextView.h"

using namespace Qt::StringLiterals;
using GitFixture::gitOut;

namespace {

// Each test builds a project on disk, opens it with the fixture's open() and then acts through
// menus, keys and clicks, checking model, widgets and files against each other. `view`, `model()`,
// `answer` and `asked` come from WorkspaceFixture, and the view must be open before the helpers
// here are used. Git, the tree and many widget updates finish later than the action that caused
// them, so a check usually follows a waitFor or settled().
class CodeWorkspaceViewTest : public ::testing::Test, public WorkspaceFixture
{
protected:
    // A repository whose only commit has the subject "primera". Tests count versions from that
    // one, so another commit here would shift their row numbers.
    QString project()
    {
        return GitFixture::repoWith(u"proyecto"_s, {{u"src/a.py"_s, "def a():\n    return 1\n"},
                                                    {u"src/b.py"_s, "print(2)\n"},
                                                    {u"run.sh"_s, "#!/bin/sh\necho hola\n"},
                                                    {u"README.md"_s, "# Hola\n"}});
    }
    // Gives an invalid index while the tree has not loaded the path, which is why tests wait for
    // isValid().
    QModelIndex row(const QString& path) { return view->fileTree()->treeModel()->indexForPath(path); }
    // Matches the whole text and gives null when no action has it. Escaped ampersands must be
    // written as the menu holds them.
    QAction* entry(QMenu* menu, const QString& label)
    {
        for (QAction* action : menu->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }
    GuideTextView* textView() { return view->editor()->findChild<GuideTextView*>(); }
};

} // namespace

TEST_F(CodeWorkspaceViewTest, TheTreeShowsMarksAndTheTabsFollowEditingAndSaving)
{
    const QString root = project();
    // The mode is set and committed before the edits below, so run.sh itself does not count as
    // changed.
    ASSERT_EQ(::chmod(QFile::encodeName(root + u"/run.sh"_s).constData(), 0755), 0);
    GitFixture::git(root, {u"add"_s, u"-A"_s});
    GitFixture::git(root, {u"commit"_s, u"-q"_s, u"-m"_s, u"ejecutable"_s});
    // Written after the commit: one tracked file changed and one new file, the sources of the "M"
    // and "A" marks. The new name looks like markup, to see that it is displayed as typed.
    ASSERT_TRUE(writeFile(root + u"/src/a.py"_s, "def a():\n    return 2\n"));
    ASSERT_TRUE(writeFile(root + u"/nuevo <b>x<i>.txt"_s, "nuevo\n"));
    ASSERT_TRUE(QDir().mkpath(root + u"/enlazada"_s));
    // A relative target, resolved from the link's own folder.
    ASSERT_EQ(::symlink("src", QFile::encodeName(root + u"/atajo"_s).constData()), 0);

    open(root);
    // The git state and the tree rows arrive independently, so both are awaited.
    ASSERT_TRUE(
        waitFor([&] { return model().changed().contains(u"src/a.py"_s) && row(root + u"/src"_s).isValid(); }, 30000));
    ASSERT_TRUE(settled());
    // Marks: the folder's bullet, the file's letter, the new file's "A".
    EXPECT_EQ(row(root + u"/src"_s).data(FileTreeModel::MarkRole).toString(), u"•"_s);
    EXPECT_EQ(row(root + u"/src/a.py"_s).data(FileTreeModel::MarkRole).toString(), u"M"_s);
    EXPECT_EQ(row(root + u"/src/a.py"_s).data(Qt::ToolTipRole).toString(), u"Modificado desde la última versión"_s);
    const QModelIndex added = row(root + u"/nuevo <b>x<i>.txt"_s);
    EXPECT_EQ(added.data(FileTreeModel::MarkRole).toString(), u"A"_s);
    EXPECT_EQ(added.data(Qt::DisplayRole).toString(), u"nuevo <b>x<i>.txt"_s);
    // A folder takes no selection; a link to a folder is a file row.
    EXPECT_FALSE(row(root + u"/src"_s).flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(row(root + u"/atajo"_s).flags() & Qt::ItemIsSelectable);
    // The tree does not follow the link: no children, although src holds two files.
    EXPECT_EQ(view->fileTree()->treeModel()->rowCount(row(root + u"/atajo"_s)), 0);

    // Choosing a row opens it in the editor.
    view->fileTree()->expand(row(root + u"/src"_s));
    // Moving the current index stands in for a click on the row.
    view->fileTree()->selectionModel()->setCurrentIndex(row(root + u"/run.sh"_s), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return view->mainArea()->currentWidget() == view->editor(); }, 10000));
    EXPECT_EQ(model().selectedFile(), root + u"/run.sh"_s);
    EXPECT_EQ(model().text(), u"#!/bin/sh\necho hola\n"_s);

    // Typing makes the tab dirty: the dot replaces the close button.
    textView()->setFocus();
    textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(textView(), u"echo adios"_s);
    ASSERT_TRUE(waitFor([&] { return model().isTabDirty(root + u"/run.sh"_s); }, 10000));
    QWidget* tab = nullptr;
    // The model turns dirty first and the strip follows, so the tab is looked up again on each try
    // until it carries the flag.
    ASSERT_TRUE(waitFor(
        [&] { return (tab = view->tabStrip()->tabFor(root + u"/run.sh"_s)) && tab->property("dirty").toBool(); },
        10000));
    EXPECT_FALSE(tab->findChild<QToolButton*>(u"closeTab"_s)->isVisible());
    EXPECT_TRUE(view->tabStrip()->saveButton()->isEnabled());
    EXPECT_TRUE(waitFor([&] { return view->statusBar()->positionLabel()->text() == u"Línea 3, Columna 11"_s; }, 10000))
        << view->statusBar()->positionLabel()->text().toStdString();
    EXPECT_EQ(view->statusBar()->branchLabel()->text(), u"main"_s);
    render(u"workspace"_s);

    // Ctrl+S writes the file, keeps its mode and brings the close button back.
    QTest::keyClick(textView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !tab->property("dirty").toBool(); }, 10000));
    // Written exactly as typed: no newline is added at the end.
    EXPECT_EQ(readFile(root + u"/run.sh"_s), QByteArray("#!/bin/sh\necho hola\necho adios"));
    EXPECT_EQ(QFileInfo(root + u"/run.sh"_s).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(root + u"/run.sh"_s).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits. The whole mode must have survived the save, not just the owner's execute
    // bit.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(view->tabStrip()->messageLabel()->text(), u"Guardado"_s);
    EXPECT_FALSE(view->tabStrip()->saveButton()->isEnabled());
}

TEST_F(CodeWorkspaceViewTest, DirectionMarksInFileNamesAreShownWrittenOut)
{
    const QString root = project();
    // U+202E turns the text after it to read from right to left. Drawn as is, "fdp.exe.txt" would
    // appear as "txt.exe.pdf", and a text file would seem to end in .pdf.
    const QString spoofed = root + QString::fromUtf16(u"/factura\u202Efdp.exe.txt");
    ASSERT_TRUE(writeFile(spoofed, "hola\n"));
    open(root);
    ASSERT_TRUE(waitFor([&] { return row(spoofed).isValid(); }, 30000));
    // The mark is replaced by the six visible characters of its escape, and the rest of the name
    // keeps its order.
    EXPECT_EQ(row(spoofed).data(Qt::DisplayRole).toString(), u"factura\\u202Efdp.exe.txt"_s);
    view->fileTree()->selectionModel()->setCurrentIndex(row(spoofed), QItemSelectionModel::ClearAndSelect);
    QWidget* tab = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tab = view->tabStrip()->tabFor(spoofed)) != nullptr; }, 10000));
    bool shown = false;
    // A tab may hold several labels; one of them with the written-out name is enough.
    for (const QLabel* label : tab->findChildren<QLabel*>())
        shown = shown || label->text() == u"factura\\u202Efdp.exe.txt"_s;
    EXPECT_TRUE(shown);
}

TEST_F(CodeWorkspaceViewTest, ClosingTabsAndTheStatusBarsControls)
{
    const QString root = project();
    open(root);
    ASSERT_TRUE(settled());
    for (const QString& name : {u"README.md"_s, u"run.sh"_s, u"src/b.py"_s})
        model().open(root + u'/' + name);
    // Opening a file that already has a tab selects that tab: the count stays at 3 and the middle
    // one becomes active.
    model().open(root + u"/run.sh"_s);
    ASSERT_TRUE(waitFor([&] { return view->tabStrip()->tabs().size() == 3; }, 10000));
    EXPECT_TRUE(view->tabStrip()->tabFor(root + u"/run.sh"_s)->property("active").toBool());

    // The middle tab's close button opens the tab that followed it.
    QTest::mouseClick(view->tabStrip()->tabFor(root + u"/run.sh"_s)->findChild<QToolButton*>(u"closeTab"_s),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->tabStrip()->tabs().size() == 2; }, 10000));
    // The tabs were README.md, run.sh, src/b.py, so the choice is the right neighbour, not the
    // left one.
    EXPECT_EQ(model().selectedFile(), root + u"/src/b.py"_s);
    EXPECT_EQ(model().openTabs(), (QStringList{root + u"/README.md"_s, root + u"/src/b.py"_s}));

    // The indentation and language menus list their choices with a mark.
    QMenu menu;
    // The menu is filled but never popped up; its actions are read and triggered directly.
    view->statusBar()->fillIndentMenu(&menu);
    QStringList labels;
    for (QAction* a : menu.actions())
        labels.append(a->isSeparator() ? u"—"_s : a->text() + (a->isChecked() ? u" ✓"_s : QString()));
    EXPECT_EQ(labels, (QStringList{u"Detectar automáticamente ✓"_s, u"—"_s, u"Espacios: 2"_s, u"Espacios: 4"_s,
                                   u"Espacios: 8"_s, u"Tabulaciones"_s}));
    // Index 2 is "Espacios: 2", after the automatic entry and the separator.
    menu.actions().at(2)->trigger();
    ASSERT_TRUE(waitFor([&] { return view->statusBar()->indentButton()->text() == u"Espacios: 2"_s; }, 10000));
    view->statusBar()->fillLanguageMenu(&menu);
    QAction* python = nullptr;
    for (QAction* a : menu.actions())
        if (a->isChecked())
            python = a;
    ASSERT_TRUE(python);
    // Compared with the button's own text, so menu and button must agree on the language whatever
    // it is called.
    EXPECT_EQ(python->text(), view->statusBar()->languageButton()->text());

    // The minimap switch is one setting for every workspace.
    CodeWorkspaceView other(root, false, std::nullopt);
    const bool before = other.model().showMinimap();
    // Clicked in one view and read in the other. The second click puts the setting back as it was.
    QTest::mouseClick(view->statusBar()->minimapButton(), Qt::LeftButton);
    EXPECT_EQ(other.model().showMinimap(), !before);
    QTest::mouseClick(view->statusBar()->minimapButton(), Qt::LeftButton);
    EXPECT_EQ(other.model().showMinimap(), before);

    // Closing the last tabs shows "Elige un archivo" and hides the controls.
    model().closeTab(root + u"/src/b.py"_s, true);
    model().closeTab(root + u"/README.md"_s, true);
    ASSERT_TRUE(waitFor([&] { return view->tabStrip()->tabs().isEmpty(); }, 10000));
    // isHidden() asks whether the button itself was hidden; isVisible() would also be false
    // because of a hidden parent.
    ASSERT_TRUE(waitFor([&] { return view->statusBar()->indentButton()->isHidden(); }, 10000));
    auto* empty = qobject_cast<EmptyStateView*>(view->mainArea()->currentWidget());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), u"Elige un archivo"_s);
    EXPECT_TRUE(view->statusBar()->positionLabel()->isHidden());
    EXPECT_FALSE(view->tabStrip()->saveButton()->isEnabled());
    // `other` is destroyed at the end of the test, so its git work gets time to finish first. The
    // result does not matter here.
    waitFor([&] { return !other.model().gitBusy(); }, 30000);
}

TEST_F(CodeWorkspaceViewTest, MenusCopyPasteAndTrash)
{
    const QString root = project();
    open(root);
    ASSERT_TRUE(settled());

    // The caller owns the menus that the view builds.
    std::unique_ptr<QMenu> folderMenu(view->itemMenu(root + u"/src"_s, true));
    ASSERT_TRUE(entry(folderMenu.get(), u"Pegar"_s));
    // Nothing has been copied yet, so the entry is there but disabled.
    EXPECT_FALSE(entry(folderMenu.get(), u"Pegar"_s)->isEnabled());
    std::unique_ptr<QMenu> empty(view->emptyAreaMenu());
    EXPECT_FALSE(entry(empty.get(), u"Pegar"_s)->isEnabled());

    // The open menus, for a reviewer.
    for (const bool dark : {false, true}) {
        for (const auto& [name, menu] :
             {std::pair{u"folder"_s, folderMenu.get()}, std::pair{u"empty"_s, empty.get()}}) {
            menu->setPalette(dark ? Palettes::dark() : Palettes::light());
            // The menus were never shown, so they need a size before they can be grabbed.
            menu->adjustSize();
            menu->grab().toImage().save(QStringLiteral(QV_BINARY_DIR "/codepane-menu-") + name
                                        + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
    }
    entry(folderMenu.get(), u"Copiar"_s)->trigger();
    // The file managers can paste it too.
    const QMimeData* board = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->urls(), QList<QUrl>{QUrl::fromLocalFile(root + u"/src"_s)});
    EXPECT_TRUE(board->data(u"x-special/gnome-copied-files"_s).startsWith("copy\n"));
    // Built again, because the first menu was made while there was no clip.
    folderMenu.reset(view->itemMenu(root + u"/src"_s, true));
    EXPECT_TRUE(entry(folderMenu.get(), u"Pegar"_s)->isEnabled());

    // Into itself: refused.
    entry(folderMenu.get(), u"Pegar"_s)->trigger();
    EXPECT_EQ(model().message(), u"No se puede pegar una carpeta dentro de sí misma"_s);
    // Into the project: a " copia" made on a worker.
    empty.reset(view->emptyAreaMenu());
    // The empty area stands for the project folder, where "src" already exists, so the copy has to
    // take another name.
    entry(empty.get(), u"Pegar"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return model().message() == u"Copiado"_s; }, 30000));
    EXPECT_EQ(readFile(root + u"/src copia/a.py"_s), QByteArray("def a():\n    return 1\n"));
    // The copy is on disk before the tree has a row for it.
    ASSERT_TRUE(waitFor([&] { return row(root + u"/src copia"_s).isValid(); }, 10000));

    // "Eliminar" asks, "Cancelar" first; the answer moves the folder to the
    // Trash and closes the tabs below it.
    model().open(root + u"/src copia/a.py"_s);
    model().open(root + u"/README.md"_s);
    // Must be set before the entry is triggered, because the fixture answers the question with it
    // as soon as it is asked.
    answer = u"Eliminar"_s;
    std::unique_ptr<QMenu> copyMenu(view->itemMenu(root + u"/src copia"_s, true));
    entry(copyMenu.get(), u"Eliminar"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return model().message() == u"Movido a la papelera"_s; }, 10000));
    // `asked` collects the questions in order. A single one also shows that copying and pasting
    // asked nothing.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().message, u"¿Eliminar «src copia»?"_s);
    EXPECT_EQ(asked.first().buttons, (QStringList{u"Cancelar"_s, u"Eliminar"_s}));
    EXPECT_FALSE(QFileInfo::exists(root + u"/src copia"_s));
    // The content must arrive in the Trash under the folder's own name, not merely vanish from the
    // project.
    EXPECT_TRUE(QFileInfo::exists(Trash::homeTrash() + u"/files/src copia/a.py"_s));
    EXPECT_EQ(model().openTabs(), QStringList{root + u"/README.md"_s});

    // "Copiar ruta relativa" puts plain text on the clipboard.
    std::unique_ptr<QMenu> fileMenu(view->itemMenu(root + u"/src/a.py"_s, false));
    entry(fileMenu.get(), u"Copiar ruta relativa"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"src/a.py"_s);
    // Without a terminal in the project the reference goes to the clipboard.
    entry(fileMenu.get(), u"Agregar archivo al chat"_s)->trigger();
    // The reference is the path relative to the project with an "@" in front.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"@src/a.py"_s);
    EXPECT_EQ(model().message(), u"Copiado: pégalo en el chat"_s);
}

TEST_F(CodeWorkspaceViewTest, NamePromptAndNewFilePopover)
{
    const QString root = project();
    open(root);
    ASSERT_TRUE(settled());

    std::unique_ptr<QMenu> menu(view->itemMenu(root + u"/src"_s, true));
    entry(menu.get(), u"Nuevo archivo…"_s)->trigger();
    // The prompt does not have to exist yet when trigger() returns.
    ASSERT_TRUE(waitFor([&] { return view->namePrompt() != nullptr; }, 10000));
    EXPECT_EQ(view->namePrompt()->findChild<QLabel*>(u"promptMessage"_s)->text(), u"En: src"_s);
    // The name may contain folders. src/lib does not exist, so accepting must create it as well as
    // the file.
    view->namePrompt()->findChild<QLineEdit*>(u"promptField"_s)->setText(u"lib/nuevo.py"_s);
    view->namePrompt()->accept();
    // The new file is also opened, so the selection tells when the creation is done.
    ASSERT_TRUE(waitFor([&] { return model().selectedFile() == root + u"/src/lib/nuevo.py"_s; }, 10000));
    EXPECT_TRUE(QFileInfo(root + u"/src/lib/nuevo.py"_s).isFile());

    // The popover: "Crear" greyed for blanks, Return still tries and stays.
    QTest::mouseClick(view->tabStrip()->newFileButton(), Qt::LeftButton);
    NewFilePopover* popover = view->tabStrip()->popover();
    ASSERT_TRUE(waitFor([&] { return popover->isVisible(); }, 10000));
    QTest::keyClicks(popover->nameField(), u"   "_s);
    ASSERT_TRUE(waitFor([&] { return !popover->createButton()->isEnabled(); }, 10000));
    // The disabled button does not stop the Return key, so the name has to be checked again when
    // it is submitted.
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return model().message() == u"Nombre no válido"_s; }, 10000));
    // Staying open lets the user correct the name in place.
    EXPECT_TRUE(popover->isVisible());
    popover->nameField()->clear();
    QTest::keyClicks(popover->nameField(), u"docs/guia.md"_s);
    ASSERT_TRUE(waitFor([&] { return popover->createButton()->isEnabled(); }, 10000));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !popover->isVisible(); }, 10000));
    // Names in the popover count from the project folder, unlike the prompt above, which started
    // from src.
    EXPECT_EQ(model().selectedFile(), root + u"/docs/guia.md"_s);
}

TEST_F(CodeWorkspaceViewTest, SavingOverAToolsChangeAsksAndCancelIsTheDefault)
{
    const QString root = project();
    open(root);
    ASSERT_TRUE(settled());
    model().open(root + u"/src/b.py"_s);
    ASSERT_TRUE(waitFor([&] { return view->mainArea()->currentWidget() == view->editor(); }, 10000));
    textView()->setFocus();
    QTest::keyClicks(textView(), u"# mio"_s);
    QTest::keyClick(textView(), Qt::Key_Return);
    // The tab must be dirty before the file changes on disk; otherwise there would be nothing to
    // ask about.
    ASSERT_TRUE(waitFor([&] { return model().isTabDirty(root + u"/src/b.py"_s); }, 10000));
    // The AI tool rewrites the file meanwhile.
    ASSERT_TRUE(writeFile(root + u"/src/b.py.tmp"_s, "print('de la herramienta')\n"));
    // QFile::rename does not overwrite, so the old file has to go first. The path then holds a
    // different file, not the old one with new content.
    ASSERT_TRUE(QFile::remove(root + u"/src/b.py"_s));
    ASSERT_TRUE(QFile::rename(root + u"/src/b.py.tmp"_s, root + u"/src/b.py"_s));

    answer = QString(); // Return: the first button
    QTest::keyClick(textView(), Qt::Key_S, Qt::ControlModifier);
    // A recorded question alone is not enough: externalChange() has to be empty again, which shows
    // that the answer was taken in.
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty() && !model().externalChange(); }, 10000));
    EXPECT_EQ(asked.first().message, u"«b.py» cambió en el disco"_s);
    EXPECT_EQ(asked.first().buttons, (QStringList{u"Cancelar"_s, u"Sobrescribir"_s, u"Usar la versión del disco"_s}));
    // Cancelling loses neither side: the disk keeps the tool's text and the tab keeps the unsaved
    // one.
    EXPECT_EQ(readFile(root + u"/src/b.py"_s), QByteArray("print('de la herramienta')\n"));
    EXPECT_TRUE(model().isTabDirty(root + u"/src/b.py"_s));

    answer = u"Usar la versión del disco"_s;
    // The conflict is still there, so saving again must ask a second time.
    QTest::keyClick(textView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return asked.size() == 2 && !model().isTabDirty(root + u"/src/b.py"_s); }, 10000));
    EXPECT_EQ(model().text(), u"print('de la herramienta')\n"_s);
    // The editor widget follows the model, so its text is awaited separately.
    ASSERT_TRUE(waitFor([&] { return textView()->toPlainText() == u"print('de la herramienta')\n"_s; }, 10000));
}

TEST_F(CodeWorkspaceViewTest, VersionsPaneFacesSelectionFilterAndComparison)
{
    // No git at all: only the note.
    {
        // Git counts as missing only while this object lives, which is why the block closes its
        // view before it ends.
        GitFixture::ProgramOverride noGit(std::nullopt);
        open(GitFixture::folder(u"sin-git"_s), {}, true);
        ASSERT_TRUE(settled());
        // Face 0 is the note that git is missing, 1 the offer to activate versions and 2 the list
        // of versions.
        EXPECT_EQ(view->versionsPane()->face(), 0);
        render(u"versions-no-git"_s);
        view.reset();
    }
    // A plain folder: the offer, then a repository with its first version.
    const QString plain = GitFixture::folder(u"plano"_s);
    ASSERT_TRUE(writeFile(plain + u"/a.txt"_s, "a\n"));
    open(plain, {}, true);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && view->versionsPane()->face() == 1; }, 30000));
    QTest::mouseClick(view->versionsPane()->activateButton(), Qt::LeftButton);
    // Activating creates the repository and already commits the folder's content, so the list
    // starts with one version.
    ASSERT_TRUE(waitFor([&] { return view->versionsPane()->face() == 2 && model().commits().size() == 1; }, 30000));
    view.reset();

    const QString root = project();
    open(root, {}, true);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && view->versionsPane()->face() == 2; }, 30000));
    // The note is trimmed; a version is made from the edited file.
    model().open(root + u"/src/b.py"_s);
    // The new text exists only in the model. Saving a version has to write it to disk first, or
    // the commit would miss it.
    model().setText(u"print(3)\n"_s);
    QTest::keyClicks(view->versionsPane()->noteField(), u"  Arreglo <b>del</b> saludo  "_s);
    QTest::mouseClick(view->versionsPane()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && model().commits().size() == 2; }, 30000));
    // The blanks around the note are gone, while its markup characters stay as typed.
    EXPECT_EQ(gitOut(root, {u"log"_s, u"-1"_s, u"--format=%s"_s}), u"Arreglo <b>del</b> saludo"_s);
    EXPECT_TRUE(view->versionsPane()->noteField()->text().isEmpty());
    // Three rows for two versions: row 0 stands for the unsaved changes, and the versions follow
    // from the newest. Row 1 is therefore commits().first() and row 2 is commits().at(1).
    ASSERT_TRUE(waitFor([&] { return view->versionsPane()->listModel()->rowCount() == 3; }, 10000));

    // Selecting a version shows its text under its subject, as plain text.
    QListView* list = view->versionsPane()->list();
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(
        waitFor([&] { return !model().gitBusy() && view->mainArea()->currentWidget() != view->editor(); }, 30000));
    EXPECT_EQ(model().showing(), CodeWorkspaceModel::Showing::commit(model().commits().first().id));
    ASSERT_TRUE(waitFor([&] { return view->headerTitle()->text() == u"Arreglo <b>del</b> saludo"_s; }, 10000));
    // With automatic detection the label would take the <b> in the subject for formatting.
    EXPECT_EQ(view->headerTitle()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view->headerBar()->isVisible());
    // The text of a version is loaded after the view has switched to it.
    ASSERT_TRUE(waitFor([&] { return model().diffText().contains(u"print(3)"_s); }, 30000));
    render(u"versions"_s);
    // Two quick selections: the second one's text stays.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    list->selectionModel()->setCurrentIndex(list->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy(); }, 30000));
    EXPECT_EQ(model().showing(), CodeWorkspaceModel::Showing::commit(model().commits().at(1).id));
    EXPECT_EQ(view->headerTitle()->text(), u"primera"_s);

    // The file's history, and "Quitar el filtro".
    std::unique_ptr<QMenu> fileMenu(view->itemMenu(root + u"/README.md"_s, false));
    entry(fileMenu.get(), u"Ver historial del archivo"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && view->versionsPane()->filterRow()->isVisible(); }, 30000));
    EXPECT_EQ(view->versionsPane()->filterLabel()->text(), u"README.md"_s);
    // README.md was changed only by the first version, so one of the two versions drops out of the
    // list.
    ASSERT_TRUE(waitFor([&] { return view->versionsPane()->listModel()->rowCount() == 2; }, 30000));
    QTest::mouseClick(view->versionsPane()->clearFilterButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([&] { return !model().gitBusy() && view->versionsPane()->listModel()->rowCount() == 3; }, 30000));
    EXPECT_FALSE(view->versionsPane()->filterRow()->isVisible());

    // Comparing two files: the title says whether they are the same.
    ASSERT_TRUE(writeFile(root + u"/copia.py"_s, "print(3)\n"));
    std::unique_ptr<QMenu> left(view->itemMenu(root + u"/src/b.py"_s, false));
    entry(left.get(), u"Seleccionar para comparar"_s)->trigger();
    // This menu has to be built after the left file was chosen, because the comparison entry
    // depends on that choice.
    std::unique_ptr<QMenu> right(view->itemMenu(root + u"/copia.py"_s, false));
    ASSERT_TRUE(entry(right.get(), u"Comparar con «b.py»"_s));
    entry(right.get(), u"Comparar con «b.py»"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return view->headerTitle()->text() == u"b.py = copia.py · idénticos"_s; }, 10000));
    // Two files that differ, set on the model directly; the title then has the arrow and no note
    // about being identical.
    model().setCompareLeft(root + u"/README.md"_s);
    model().compare(root + u"/README.md"_s, root + u"/copia.py"_s);
    ASSERT_TRUE(waitFor([&] { return view->headerTitle()->text() == u"README.md ↔ copia.py"_s; }, 10000));
}

// With the unsaved changes shown, "Guardar versión" leaves them saved: the
// pane then says there are none, without choosing the row again.
TEST_F(CodeWorkspaceViewTest, SavingAVersionEmptiesTheShownChanges)
{
    const QString root = project();
    open(root, {}, true);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && view->versionsPane()->face() == 2; }, 30000));
    // Written straight to disk, not through the editor, so the workspace has to notice the change
    // by itself.
    ASSERT_TRUE(writeFile(root + u"/src/b.py"_s, "print(3)\n"));
    QListView* list = view->versionsPane()->list();
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() >= 2; }, 30000));
    // Row 0 is the entry for the unsaved changes.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && model().diffText().contains(u"print(3)"_s); }, 30000));
    EXPECT_EQ(view->headerTitle()->text(), u"Cambios todavía sin guardar como versión"_s);
    auto* diff = view->findChild<DiffView*>();
    ASSERT_NE(diff, nullptr);
    // The model has the text first and the diff widget shows it later, so each is awaited by
    // itself.
    ASSERT_TRUE(waitFor([&] { return diff->text().contains(u"print(3)"_s); }, 10000));

    QTest::mouseClick(view->versionsPane()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !model().gitBusy() && model().commits().size() == 2; }, 30000));
    // Nothing is selected between the click and this check, so the pane has to refresh what it
    // already shows.
    ASSERT_TRUE(waitFor([&] { return diff->text() == u"No hay cambios desde la última versión."_s; }, 30000))
        << diff->text().toStdString();
    // Still on the changes and not moved to the new version, with the title left alone as well.
    EXPECT_EQ(model().showing(), CodeWorkspaceModel::Showing::changes());
    EXPECT_EQ(view->headerTitle()->text(), u"Cambios todavía sin guardar como versión"_s);
}

TEST_F(CodeWorkspaceViewTest, OpenWithListsTheDesktopEntriesAndStartsTheChosenOne)
{
    // The system's type database without the system's applications.
    const QString system = Sandbox::current().root() + u"/sistema"_s;
    ASSERT_TRUE(QDir().mkpath(system));
    // Only the type database is linked, so README.md is recognized as Markdown while the machine's
    // programs stay out of the menu.
    ASSERT_TRUE(QFile::link(u"/usr/share/mime"_s, system + u"/mime"_s));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    const QString record = Sandbox::current().root() + u"/argv.txt"_s;
    const QString program = Sandbox::current().root() + u"/bin/visor"_s;
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$REC.tmp\"\n"
                                   "mv \"$REC.tmp\" \"$REC\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("REC", QFile::encodeName(record));
    // The ampersand in the name tests the menu label, and %U asks for the file as a URL instead of
    // a path.
    ASSERT_TRUE(writeFile(Sandbox::current().data() + u"/applications/visor-de-prueba.desktop"_s,
                          "[Desktop Entry]\nType=Application\nName=Visor & Cía\nExec=" + QFile::encodeName(program)
                              + " %U\nMimeType=text/markdown;\n"));
    const QString root = project();
    open(root);
    ASSERT_TRUE(settled());

    std::unique_ptr<QMenu> menu(view->itemMenu(root + u"/README.md"_s, false));
    QMenu* openWith = menu->findChild<QMenu*>(u"openWithMenu"_s);
    ASSERT_TRUE(openWith);
    // The submenu is filled when it is about to open. It is never popped up here, so the signal is
    // sent by hand.
    Q_EMIT openWith->aboutToShow();
    // A single "&" in a menu text marks a shortcut letter, so the name must arrive with it
    // doubled.
    QAction* visor = entry(openWith, u"Visor && Cía"_s);
    ASSERT_TRUE(visor);
    // The list has an upper limit, so a type with many programs cannot make an endless menu.
    EXPECT_LE(openWith->actions().size(), 20);
    visor->trigger();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }, 30000));
    // One line, so the program got exactly one argument: the encoded file URL.
    EXPECT_EQ(readFile(record), QUrl::fromLocalFile(root + u"/README.md"_s).toEncoded() + '\n');

    // A type no entry claims.
    ASSERT_TRUE(writeFile(root + u"/datos.zzqq"_s, QByteArray("\x00\x01\x02\xff", 4)));
    std::unique_ptr<QMenu> none(view->itemMenu(root + u"/datos.zzqq"_s, false));
    QMenu* noneWith = none->findChild<QMenu*>(u"openWithMenu"_s);
    Q_EMIT noneWith->aboutToShow();
    // Instead of an empty submenu there is one disabled entry that explains the situation.
    ASSERT_EQ(noneWith->actions().size(), 1);
    EXPECT_EQ(noneWith->actions().first()->text(), u"No hay aplicaciones disponibles"_s);
    EXPECT_FALSE(noneWith->actions().first()->isEnabled());

    // The unsupported view never hands a script to its default program.
    model().open(root + u"/datos.zzqq"_s);
    EmptyStateView* shown = nullptr;
    // An empty state may already be on screen before the file is opened, so the wait also looks
    // for this file's name.
    ASSERT_TRUE(waitFor(
        [&] {
            shown = qobject_cast<EmptyStateView*>(view->mainArea()->currentWidget());
            return shown && shown->description() == u"datos.zzqq"_s;
        },
        10000));
    EXPECT_EQ(shown->title(), u"Archivo binario: no se puede mostrar como texto"_s);
    EXPECT_EQ(shown->description(), u"datos.zzqq"_s);
    // The one action offered is to show the file in the file manager, not to open it.
    EXPECT_EQ(shown->actionButton()->text(), u"Mostrar en el gestor de archivos"_s);
}
