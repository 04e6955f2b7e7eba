// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "settings/Settings.h"
#include "workspace/CodeWorkspaceModel.h"

namespace {

// A project folder (no repository) and a workspace over it with a settings
// store of its own.
class CodeWorkspaceModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/proj");
        ASSERT_TRUE(QDir().mkpath(root));
        settings = std::make_unique<Settings>(dir.path() + QStringLiteral("/settings.json"));
        view = make();
    }
    void TearDown() override
    {
        // Let the background git work of the test end before the next.
        waitFor([&] { return !view->gitBusy(); }, 30000);
    }

    std::unique_ptr<CodeWorkspaceModel> make(bool startWithVersions = false, const std::optional<QString>& start = {})
    {
        return std::make_unique<CodeWorkspaceModel>(root, true, startWithVersions, start, *settings,
                                                    CodeWorkspaceModel::GitOps::real());
    }
    QString file(const QString& rel, const QByteArray& data)
    {
        EXPECT_TRUE(writeFile(root + QLatin1Char('/') + rel, data));
        return root + QLatin1Char('/') + rel;
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<CodeWorkspaceModel> view;
};

} // namespace

TEST_F(CodeWorkspaceModelTest, StartsWithTheInitialState)
{
    EXPECT_EQ(view->root(), root);
    EXPECT_EQ(view->side(), CodeWorkspaceModel::Side::files);
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
    EXPECT_TRUE(view->tree().isEmpty());
    EXPECT_FALSE(view->selectedFile());
    EXPECT_EQ(view->kind(), FileKind::text());
    EXPECT_FALSE(view->readOnly());
    EXPECT_EQ(view->cursorLine(), 1);
    EXPECT_EQ(view->gitGeneration(), 0);
    EXPECT_TRUE(view->showMinimap());
    EXPECT_EQ(view->sideWidth(), 230);
    EXPECT_EQ(view->sideTitle(), QStringLiteral("Archivos"));
    EXPECT_EQ(view->sideSwitchHelp(), QStringLiteral("Ver las versiones y los cambios de cada iteración"));

    auto versions = make(true);
    EXPECT_EQ(versions->side(), CodeWorkspaceModel::Side::versions);
    EXPECT_EQ(versions->sideTitle(), QStringLiteral("Versiones"));
    EXPECT_EQ(versions->sideSwitchHelp(), QStringLiteral("Volver a los archivos"));
    versions->flipSide();
    EXPECT_EQ(versions->side(), CodeWorkspaceModel::Side::files);
}

TEST_F(CodeWorkspaceModelTest, TabsKeepTheirOrderAndClosingOpensTheNeighbour)
{
    const QString a = file("a.txt", "A"), b = file("b.txt", "B"), c = file("c.txt", "C");
    for (const QString& f : {a, b, c})
        view->open(f);
    view->open(b);
    EXPECT_EQ(view->openTabs(), QStringList({a, b, c}));
    EXPECT_EQ(view->selectedFile(), b);
    EXPECT_EQ(view->text(), QStringLiteral("B"));

    view->closeTab(b, true);
    EXPECT_EQ(view->selectedFile(), c);
    EXPECT_EQ(view->openTabs(), QStringList({a, c}));

    view->open(b); // appended again, at the end
    EXPECT_EQ(view->openTabs(), QStringList({a, c, b}));
    view->closeTab(b, true);
    EXPECT_EQ(view->selectedFile(), c); // the closed tab was the last one

    view->setText(QStringLiteral("C editado"));
    view->closeTab(a, true); // not the selected tab: nothing else changes
    EXPECT_EQ(view->openTabs(), QStringList({c}));
    EXPECT_EQ(view->selectedFile(), c);
    EXPECT_EQ(view->text(), QStringLiteral("C editado"));
    EXPECT_EQ(readFile(c), QByteArray("C"));

    view->closeTab(c, true); // the last tab: its edits are saved first
    EXPECT_EQ(readFile(c), QByteArray("C editado"));
    EXPECT_TRUE(view->openTabs().isEmpty());
    EXPECT_FALSE(view->selectedFile());
    EXPECT_FALSE(view->positionText());
    EXPECT_FALSE(view->showsFileControls());
    EXPECT_FALSE(view->canSave());
    EXPECT_EQ(view->message(), QStringLiteral("Guardado"));

    view->closeTab(c, true); // no longer open
    EXPECT_TRUE(view->openTabs().isEmpty());
}

TEST_F(CodeWorkspaceModelTest, SavingWritesTheBufferAndKeepsTheMode)
{
    const QString script = file("run.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    view->open(script);
    EXPECT_FALSE(view->canSave());
    EXPECT_TRUE(view->save()); // clean: nothing written, nothing said
    EXPECT_FALSE(view->message());

    view->setText(QStringLiteral("#!/bin/sh\necho hola\n"));
    EXPECT_TRUE(view->isTabDirty(script));
    EXPECT_TRUE(view->canSave());
    EXPECT_TRUE(view->save());
    EXPECT_EQ(view->message(), QStringLiteral("Guardado"));
    EXPECT_FALSE(view->isTabDirty(script));
    EXPECT_EQ(readFile(script), QByteArray("#!/bin/sh\necho hola\n"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0755));
}

TEST_F(CodeWorkspaceModelTest, OpeningAnotherFileSavesTheEditsFirst)
{
    const QString a = file("a.txt", "A"), b = file("b.txt", "B");
    view->open(a);
    view->setText(QStringLiteral("A2"));
    view->open(b);
    EXPECT_EQ(readFile(a), QByteArray("A2"));
    EXPECT_FALSE(view->message()); // "Guardado" is cleared by the opening
    EXPECT_EQ(view->text(), QStringLiteral("B"));
    EXPECT_EQ(view->original(), QStringLiteral("B"));
}

TEST_F(CodeWorkspaceModelTest, EditsThatCannotBeWrittenAreNotDroppedUnasked)
{
    QDir().mkpath(root + QStringLiteral("/sub"));
    const QString a = file("sub/a.txt", "A"), b = file("b.txt", "B");
    view->open(b);
    view->open(a);
    view->setText(QStringLiteral("A2"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/sub")).removeRecursively());

    EXPECT_FALSE(view->save());
    EXPECT_EQ(view->message(), QStringLiteral("No se pudo guardar"));
    EXPECT_TRUE(view->isTabDirty(a));

    // Leaving and closing keep the file and its edits while nobody agrees
    // to drop them.
    view->open(b);
    EXPECT_EQ(view->selectedFile(), a);
    view->closeTab(a, true);
    EXPECT_EQ(view->selectedFile(), a);
    EXPECT_EQ(view->text(), QStringLiteral("A2"));
    EXPECT_EQ(view->message(), QStringLiteral("No se pudo guardar"));

    QStringList asked;
    view->hooks().confirmDiscard = [&](const QString& path) {
        asked.append(path);
        return true;
    };
    view->closeTab(a, true);
    EXPECT_EQ(asked, QStringList({a}));
    EXPECT_EQ(view->selectedFile(), b);
    EXPECT_EQ(view->openTabs(), QStringList({b}));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub")));
}

TEST_F(CodeWorkspaceModelTest, TheKindOfAFileDecidesHowItIsShown)
{
    const QString bin = QStringLiteral("Archivo binario: no se puede mostrar como texto");
    const QString large = QStringLiteral("Archivo demasiado grande para mostrarlo aquí");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/tubo")).constData(), 0600), 0);
    const struct
    {
        QString path;
        FileKind kind;
        QString text;
    } cases[] = {
        {file("vacio.txt", ""), FileKind::text(), QString()},
        {file("justo.txt", QByteArray(2'000'000, 'x')), FileKind::text(), QString(2'000'000, QLatin1Char('x'))},
        {file("grande.txt", QByteArray(2'000'001, 'x')), FileKind::unsupported(large), QString()},
        {file("latin1.txt", "ca\xf1\xf3n"), FileKind::unsupported(bin), QString()},
        {file("ascii.txt", "canon"), FileKind::text(), QStringLiteral("canon")},
        {root + QStringLiteral("/no-existe.txt"), FileKind::unsupported(bin), QString()},
        {root + QStringLiteral("/tubo"),
         FileKind::unsupported(QStringLiteral("No es un archivo normal: no se puede mostrar aquí")), QString()},
        {file("foto.png", QByteArray(3'000'000, 'p')), FileKind::image(), QString()},
        {file("doc.pdf", "%PDF-1.4"), FileKind::preview(), QString()},
    };
    view->hooks().viewerKind = [](const QString& path) -> std::optional<FileKind> {
        if (path.endsWith(QLatin1String(".png")))
            return FileKind::image();
        if (path.endsWith(QLatin1String(".pdf")))
            return FileKind::preview();
        return std::nullopt;
    };
    for (const auto& c : cases) {
        view->open(c.path);
        EXPECT_EQ(view->selectedFile(), c.path);
        EXPECT_EQ(view->kind(), c.kind) << c.path.toStdString();
        EXPECT_EQ(view->text(), c.text) << c.path.toStdString();
        EXPECT_EQ(view->original(), view->text());
        EXPECT_EQ(view->readOnly(), c.kind != FileKind::text());
        EXPECT_EQ(view->showsFileControls(), c.kind == FileKind::text());
        view->setText(QStringLiteral("escrito"));
        EXPECT_EQ(view->canSave(), c.kind == FileKind::text()) << c.path.toStdString();
        view->setText(c.text);
    }
    EXPECT_EQ(view->openTabs().size(), qsizetype(std::size(cases)));
}

TEST_F(CodeWorkspaceModelTest, TheCheckFollowsTheFolderButNeverTheEdits)
{
    // An empty folder, and a missing one, have no fingerprint.
    view->autoRefresh();
    EXPECT_TRUE(view->signature().isEmpty());
    const QString a = file("a.txt", "uno");
    view->appeared();
    ASSERT_EQ(view->tree().size(), 1);
    EXPECT_TRUE(view->signature().isEmpty()); // set by the first check only
    view->open(a);

    view->autoRefresh();
    const QString first = view->signature();
    EXPECT_TRUE(first.contains(a + QLatin1Char('|')));
    view->autoRefresh();
    EXPECT_EQ(view->signature(), first);

    // A clean buffer takes what another program wrote.
    file("a.txt", "dos, más largo");
    file("b.txt", "nuevo");
    view->autoRefresh();
    EXPECT_EQ(view->text(), QStringLiteral("dos, más largo"));
    EXPECT_EQ(view->original(), view->text());
    EXPECT_EQ(view->tree().size(), 2);

    // Edits are kept; the disk version is neither loaded nor merged.
    view->setText(QStringLiteral("mío"));
    file("a.txt", "tres, otra vez");
    view->autoRefresh();
    EXPECT_EQ(view->text(), QStringLiteral("mío"));
    EXPECT_EQ(view->original(), QStringLiteral("dos, más largo"));

    // Ignored folders take no part.
    const QString sig = view->signature();
    file("node_modules/x/y.js", "1");
    view->autoRefresh();
    EXPECT_EQ(view->signature(), sig);

    // "Recargar" lists the tree but leaves the fingerprint and the buffer.
    file("c.txt", "3");
    view->reload();
    EXPECT_EQ(view->signature(), sig);
    EXPECT_EQ(view->tree().size(), 3);
    EXPECT_EQ(view->text(), QStringLiteral("mío"));
}

TEST_F(CodeWorkspaceModelTest, TheFirstTickRefreshesOnce)
{
    const QString a = file("a.txt", "uno");
    auto started = make(false, a);
    started->appeared();
    EXPECT_EQ(started->selectedFile(), a);
    EXPECT_EQ(started->text(), QStringLiteral("uno"));
    EXPECT_TRUE(waitFor([&] { return !started->signature().isEmpty(); }, 20000));
    started->disappeared();
    waitFor([&] { return !started->gitBusy(); }, 30000);
}

TEST_F(CodeWorkspaceModelTest, LanguageAndIndentation)
{
    const QString py = file("a.py", "def f():\n  return 1\n");
    const QString tabs = file("b.c", "int f() {\n\treturn 1;\n}\n");
    EXPECT_EQ(view->language(), QStringLiteral("txt"));
    view->setLanguage(QStringLiteral("py")); // no file selected: nothing to set
    EXPECT_TRUE(view->languageOverride().isEmpty());

    view->open(py);
    EXPECT_EQ(view->language(), QStringLiteral("py"));
    EXPECT_EQ(view->indentLabel(), QStringLiteral("Espacios: 2"));
    EXPECT_EQ(view->indentStep(), 2);
    view->setLanguage(QStringLiteral("md"));
    view->setLanguage(QStringLiteral("no-such-language"));
    EXPECT_EQ(view->language(), QStringLiteral("md"));

    view->open(tabs);
    EXPECT_EQ(view->language(), QStringLiteral("c")); // the other file keeps its own
    EXPECT_EQ(view->indentLabel(), QStringLiteral("Tabulaciones"));
    EXPECT_EQ(view->indentStep(), 4);
    view->setIndentChoice(8);
    EXPECT_EQ(view->indentLabel(), QStringLiteral("Espacios: 8"));
    EXPECT_EQ(view->indentStep(), 8);
    view->setIndentChoice(3); // not offered
    EXPECT_EQ(view->indentChoice(), 8);
    view->setIndentChoice(-1);
    EXPECT_EQ(view->indentLabel(), QStringLiteral("Tabulaciones"));
    EXPECT_EQ(view->indentStep(), 4);
    view->open(py);
    EXPECT_EQ(view->indentStep(), 4); // one choice for every file
    view->setIndentChoice(std::nullopt);
    EXPECT_EQ(view->indentLabel(), QStringLiteral("Espacios: 2"));
    EXPECT_EQ(view->language(), QStringLiteral("md"));
}

TEST_F(CodeWorkspaceModelTest, StatusBarAndTabMarksFollowTheState)
{
    const QString a = file("a.txt", "x");
    view->open(a);
    EXPECT_EQ(view->positionText(), QStringLiteral("Línea 1, Columna 1"));
    view->setCursor(12, 7);
    EXPECT_EQ(view->positionText(), QStringLiteral("Línea 12, Columna 7"));
    EXPECT_TRUE(view->isTabActive(a));
    EXPECT_FALSE(view->headerTitle());

    view->setText(QStringLiteral("xy"));
    view->select(CodeWorkspaceModel::Showing::changes());
    EXPECT_FALSE(view->isTabActive(a));
    EXPECT_TRUE(view->isTabDirty(a));
    EXPECT_FALSE(view->positionText());
    EXPECT_TRUE(view->showsFileControls());
    EXPECT_EQ(view->headerTitle(), QStringLiteral("Cambios todavía sin guardar como versión"));

    // The tab's click brings the file back without reading it again.
    view->open(a);
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
    EXPECT_EQ(view->text(), QStringLiteral("xy"));
    view->select(CodeWorkspaceModel::Showing::commit(QStringLiteral("abc123")));
    EXPECT_EQ(view->headerTitle(), QStringLiteral("abc123"));
    view->showFile();
    EXPECT_TRUE(view->isTabActive(a));

    view->beginNewFile();
    EXPECT_TRUE(view->showNewFile());
    EXPECT_TRUE(view->newFileName().isEmpty());
}

TEST_F(CodeWorkspaceModelTest, MinimapAndSideWidthAreSharedAndKept)
{
    auto other = make();
    EXPECT_EQ(view->minimapHelp(), QStringLiteral("Ocultar la vista previa del código"));
    view->toggleMinimap();
    EXPECT_FALSE(other->showMinimap());
    EXPECT_EQ(other->minimapHelp(), QStringLiteral("Mostrar la vista previa del código"));

    view->dragChanged(-500);
    EXPECT_EQ(view->dragStart(), 230);
    EXPECT_EQ(view->sideWidth(), 150);
    view->dragChanged(100);
    EXPECT_EQ(view->sideWidth(), 330);
    view->dragChanged(900);
    EXPECT_EQ(view->sideWidth(), 460);
    view->dragEnded();
    EXPECT_FALSE(view->dragStart());
    EXPECT_EQ(other->sideWidth(), 460);

    Settings restarted(settings->filePath());
    EXPECT_FALSE(restarted.ideMinimap());
    EXPECT_EQ(restarted.ideSidebarWidth(), 460);
    waitFor([&] { return !other->gitBusy(); }, 30000);
}

TEST_F(CodeWorkspaceModelTest, FileOperationsGoThroughTheWorkspace)
{
    view->appeared();
    view->withFiles([](ProjectFiles& files) { files.createItem(QStringLiteral("src/nuevo.cpp"), files.root, false); });
    const QString created = root + QStringLiteral("/src/nuevo.cpp");
    EXPECT_EQ(view->selectedFile(), created);
    EXPECT_EQ(view->openTabs(), QStringList({created}));
    EXPECT_EQ(view->kind(), FileKind::text());
    EXPECT_EQ(view->language(), QStringLiteral("cpp"));

    // Moving to the Trash closes the tab and drops its edits unsaved.
    view->setText(QStringLiteral("int main() {}"));
    bool trashed = false;
    view->withFiles([&](ProjectFiles& files) {
        files.hooks.moveToTrash = [&](const QString&) { return trashed = true; };
        files.trash(created);
    });
    EXPECT_TRUE(trashed);
    EXPECT_TRUE(view->openTabs().isEmpty());
    EXPECT_FALSE(view->selectedFile());
    EXPECT_EQ(readFile(created), QByteArray());
}

TEST_F(CodeWorkspaceModelTest, SideWidthIsStoredOncePerDrag)
{
    auto other = make();
    view->dragChanged(40);
    EXPECT_EQ(view->sideWidth(), 270);
    // Only the dragged workspace follows the pointer; the stored width
    // changes when the drag ends.
    EXPECT_EQ(other->sideWidth(), 230);
    EXPECT_EQ(Settings(settings->filePath()).ideSidebarWidth(), 230);
    view->dragEnded();
    EXPECT_EQ(other->sideWidth(), 270);
    EXPECT_EQ(Settings(settings->filePath()).ideSidebarWidth(), 270);
    waitFor([&] { return !other->gitBusy(); }, 30000);
}

// Another program rewrites the open file while the buffer has edits: the
// save asks first, and each answer keeps what it says.
TEST_F(CodeWorkspaceModelTest, SavingOverAnotherProgramsChangeAsksFirst)
{
    struct Case
    {
        CodeWorkspaceModel::ExternalChoice choice;
        QByteArray onDisk;
        QString buffer;
    };
    const QList<Case> cases = {
        {CodeWorkspaceModel::ExternalChoice::overwrite, "mío", QString::fromUtf8("mío")},
        {CodeWorkspaceModel::ExternalChoice::takeDisk, "de la herramienta", QStringLiteral("de la herramienta")},
        {CodeWorkspaceModel::ExternalChoice::cancel, "de la herramienta", QString::fromUtf8("mío")},
    };
    for (const Case& c : cases) {
        const QString path = file(QStringLiteral("a.txt"), "antes");
        auto ws = make();
        QStringList asked;
        ws->hooks().externalChange = [&](const QString& p) { asked.append(p); };
        ws->appeared();
        ws->open(path);
        ws->setText(QString::fromUtf8("mío"));
        // A rename over the file, as editors and tools write: another
        // identity, even within the same second and size.
        ASSERT_TRUE(writeFile(path + QStringLiteral(".tmp"), "de la herramienta"));
        ASSERT_EQ(
            ::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(), QFile::encodeName(path).constData()),
            0);

        EXPECT_FALSE(ws->save());
        EXPECT_EQ(asked, QStringList{path});
        EXPECT_EQ(ws->externalChange(), path);
        EXPECT_EQ(readFile(path), QByteArray("de la herramienta")) << "nothing written before the answer";
        EXPECT_TRUE(ws->isTabDirty(path));

        ws->resolveExternalChange(c.choice);
        EXPECT_FALSE(ws->externalChange());
        EXPECT_EQ(readFile(path), c.onDisk);
        EXPECT_EQ(ws->text(), c.buffer);
        // After overwriting or taking the disk version a later save writes
        // without asking again.
        if (c.choice != CodeWorkspaceModel::ExternalChoice::cancel) {
            ws->setText(QStringLiteral("otra vez"));
            EXPECT_TRUE(ws->save());
            EXPECT_EQ(readFile(path), QByteArray("otra vez"));
            EXPECT_EQ(asked.size(), 1);
        }
        waitFor([&] { return !ws->gitBusy(); }, 30000);
    }
}

// The ticker's check reads the folder on the pool and applies what changed
// when it comes back, the clean buffer following the disk.
TEST_F(CodeWorkspaceModelTest, TheTickersCheckFollowsTheFolderFromThePool)
{
    const QString a = file(QStringLiteral("a.txt"), "uno");
    view->appeared();
    view->open(a);
    view->tick();
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy() && !view->signature().isEmpty(); }, 30000));
    const QString first = view->signature();

    file(QStringLiteral("nuevo.txt"), "x");
    ASSERT_TRUE(writeFile(a, "dos, desde otro programa"));
    view->tick();
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy() && view->signature() != first; }, 30000));
    EXPECT_TRUE(std::any_of(view->tree().cbegin(), view->tree().cend(),
                            [](const FileNode& n) { return n.name == QStringLiteral("nuevo.txt"); }));
    EXPECT_EQ(view->text(), QStringLiteral("dos, desde otro programa"));
    EXPECT_FALSE(view->isTabDirty(a));
    view->disappeared();
}

// A folder pasted on the pool is taken in once: the next tick finds the
// folder as the paste left it, while a change after the paste still shows.
TEST_F(CodeWorkspaceModelTest, APastedFolderIsNotTakenInASecondTimeByTheNextTick)
{
    file(QStringLiteral("a.txt"), "uno");
    const QString source = dir.path() + QStringLiteral("/fuera");
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeFile(source + QStringLiteral("/sub/f%1.txt").arg(i), "x"));
    view->appeared();
    view->tick();
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy() && !view->signature().isEmpty(); }, 30000));
    const QString first = view->signature();

    view->withFiles([&](ProjectFiles& files) {
        files.clipboardItem = FileClip{source, false};
        files.paste(root);
    });
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy() && view->message() == QStringLiteral("Copiado"); }, 30000));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/fuera/sub/f19.txt")));
    EXPECT_NE(view->signature(), first);
    int updates = 0;
    QObject::connect(view.get(), &CodeWorkspaceModel::updated, view.get(), [&] { ++updates; });
    view->tick();
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy(); }, 30000));
    EXPECT_EQ(updates, 0) << "the tick found what the paste took in";

    file(QStringLiteral("despues.txt"), "y");
    view->tick();
    ASSERT_TRUE(waitFor([&] { return !view->gitBusy() && updates > 0; }, 30000));
    EXPECT_TRUE(std::any_of(view->tree().cbegin(), view->tree().cend(),
                            [](const FileNode& n) { return n.name == QStringLiteral("despues.txt"); }));
    view->disappeared();
}
