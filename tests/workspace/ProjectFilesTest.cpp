// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "workspace/FileOps.h"
#include "workspace/ProjectFiles.h"
#include "workspace/Trash.h"

namespace {

// A project folder with a workspace over it whose hooks record what the
// operations asked of the editor, the tabs, the versions pane and the desktop.
class ProjectFilesTest : public ::testing::Test
{
protected:
    // The hooks capture this fixture, and gtest builds a new one for each test, so counters and
    // lists start empty. The project sits one level below the temporary folder, which leaves
    // dir.path() itself as a place outside the project for tests that try to escape it.
    void SetUp() override
    {
        root = dir.path() + "/proj";
        // A fatal failure here makes gtest skip the test body, so no test runs without its project
        // folder.
        ASSERT_TRUE(QDir().mkpath(root));
        ws.root = root;
        // Opening also moves the selection, so later steps of an operation see the opened file as
        // the current one.
        ws.hooks.open = [this](const QString& path) {
            opened.append(path);
            ws.selectedFile = path;
        };
        // Copying text into original is what marks the text as saved. Without it the workspace
        // would still hold unsaved changes after a save.
        ws.hooks.save = [this] {
            ++saves;
            ws.original = ws.text;
        };
        // The tab leaves openTabs during the call, so an operation that closes several tabs has
        // its list shrink while it works.
        ws.hooks.closeTab = [this](const QString& tab, bool saving) {
            closed.append({tab, saving});
            ws.openTabs.removeAll(tab);
        };
        ws.hooks.reloadVersions = [this] { ++reloads; };
        ws.hooks.putTextOnClipboard = [this](const QString& text) {
            clipboard = text;
            return true;
        };
        ws.hooks.putFileOnClipboard = [this](const QString& path) { clipboardFile = path; };
    }

    // Returns the absolute path, ready to compare with what the workspace reports. Tests pass
    // paths such as "src/a.py" without making src first, so this relies on writeFile to create
    // missing parents. The check is an EXPECT because gtest's ASSERT macros only work in functions
    // returning void.
    QString file(const QString& rel, const QByteArray& data = "contenido")
    {
        EXPECT_TRUE(writeFile(root + "/" + rel, data));
        return root + "/" + rel;
    }
    QString folder(const QString& rel)
    {
        EXPECT_TRUE(QDir().mkpath(root + "/" + rel));
        return root + "/" + rel;
    }
    // Searches the tree held by the workspace, not the disk, so a match shows that the operation
    // refreshed the tree as well as the files.
    bool treeHas(const QString& path) const
    {
        // A std::function is used because the lambda has to call itself by name. The children are
        // tested for presence before being read, since a node may have none.
        std::function<bool(const QList<FileNode>&)> find = [&](const QList<FileNode>& nodes) {
            for (const FileNode& node : nodes)
                if (node.id == path || (node.children && find(*node.children)))
                    return true;
            return false;
        };
        return find(ws.tree);
    }

    // Declared before ws, so it is destroyed after it: the folder is removed from disk only once
    // the workspace is gone.
    QTemporaryDir dir;
    QString root;
    ProjectFiles ws;
    QStringList opened;
    // Each entry is a tab and the saving flag it was closed with, in the order of the calls.
    QList<std::pair<QString, bool>> closed;
    int saves = 0;
    int reloads = 0;
    QString clipboard;
    QString clipboardFile;
};

// What a tree holds, by relative path: each entry's kind and permissions,
// and a link's target or a digest of a file's bytes. Links are read, never
// followed.
std::map<std::string, std::tuple<std::filesystem::file_type, unsigned, std::string>> snapshot(const QString& top)
{
    namespace fs = std::filesystem;
    const fs::path from = QFile::encodeName(top).toStdString();
    std::map<std::string, std::tuple<fs::file_type, unsigned, std::string>> held;
    // By default this iterator does not descend into linked folders, so a link pointing up the
    // tree cannot make it loop. The top folder itself is not among the entries, so its own
    // permissions are not compared.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        // The plain status() call would describe a link's target, and would hide that the entry is
        // a link.
        const fs::file_status st = entry.symlink_status();
        std::string content;
        if (fs::is_symlink(st))
            content = fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(st))
            content =
                QCryptographicHash::hash(readFile(QFile::decodeName(entry.path().c_str())), QCryptographicHash::Sha256)
                    .toHex()
                    .toStdString();
        // A link is recorded with mode 0, so only its type and target count in a comparison.
        const unsigned mode = fs::is_symlink(st) ? 0 : unsigned(st.permissions());
        // Keys are relative to the top, so trees in two different places compare equal when their
        // contents match.
        held[entry.path().lexically_relative(from).string()] = {st.type(), mode, content};
    }
    return held;
}

} // namespace

// Both creations name a parent that does not exist yet, so they also cover making the folders in
// between.
TEST_F(ProjectFilesTest, CreatesFilesAndFolders)
{
    EXPECT_TRUE(ws.createItem("src/app.js", root, false));
    EXPECT_EQ(ws.message, QString("Archivo creado"));
    EXPECT_TRUE(QFileInfo(root + "/src").isDir());
    // QFileInfo::size() is 0 for a missing file too, so it is the tree check below that shows the
    // file is there.
    EXPECT_EQ(QFileInfo(root + "/src/app.js").size(), 0);
    EXPECT_EQ(opened, QStringList{root + "/src/app.js"});
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(treeHas(root + "/src/app.js"));

    EXPECT_TRUE(ws.createItem("lib/util", root, true));
    EXPECT_EQ(ws.message, QString("Carpeta creada"));
    EXPECT_TRUE(QFileInfo(root + "/lib/util").isDir());
    // Still one entry: making a folder opens nothing in the editor.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(treeHas(root + "/lib/util"));

    // An existing folder counts as made.
    ws.message.reset();
    EXPECT_TRUE(ws.createItem("lib", root, true));
    EXPECT_EQ(ws.message, QString("Carpeta creada"));
}

// Creating over an existing file must never truncate it. The call succeeds and opens the file, and
// the missing message is what tells this case apart from a real creation.
TEST_F(ProjectFilesTest, ExistingFileIsOpenedUntouchedWithoutMessage)
{
    const QString x = file("x.txt", "guardado");
    ws.message.reset();
    EXPECT_TRUE(ws.createItem("x.txt", root, false));
    EXPECT_EQ(ws.message, std::nullopt);
    EXPECT_EQ(readFile(x), "guardado");
    EXPECT_EQ(opened, QStringList{x});
    EXPECT_EQ(reloads, 1);
}

TEST_F(ProjectFilesTest, RefusedAndFailedCreations)
{
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    // The path root/out/evil.txt looks as if it were inside the project but resolves to the
    // outside folder, so checking the text of the path alone would let it through.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/out").constData()), 0);
    file("plain.txt");

    struct Case
    {
        QString typed;
        bool isFolder;
        QString message;
    };
    // The first seven are refused for the name itself. "a..b" is among them although its dots are
    // not a path step of their own. The last two have acceptable names and fail on disk, because
    // plain.txt is a file and can neither become a folder nor hold one.
    const QList<Case> cases{
        {"../fuera.txt", false, "Nombre no válido"},
        {"/tmp/x", false, "Nombre no válido"},
        {"  ", true, "Nombre no válido"},
        {"a..b", false, "Nombre no válido"},
        {".", true, "Nombre no válido"},
        {"out/evil.txt", false, "Nombre no válido"},
        {"out/evil", true, "Nombre no válido"},
        {"plain.txt", true, "No se pudo crear el archivo"},
        {"plain.txt/inner.txt", false, "No se pudo crear el archivo"},
    };
    for (const Case& c : cases) {
        ws.message.reset();
        EXPECT_FALSE(ws.createItem(c.typed, root, c.isFolder)) << c.typed.toStdString();
        EXPECT_EQ(ws.message, c.message) << c.typed.toStdString();
    }
    // The return value alone would not show a write made before the refusal, so the places where
    // the escaping names would have landed are checked as well.
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/fuera.txt"));
}

TEST_F(ProjectFilesTest, PromptsCreateAndAlwaysClose)
{
    const QString sub = folder("sub");
    ws.prompt = Prompt{Prompt::Kind::NewFile, sub};
    // The spaces and the tab around the name are expected to be trimmed, giving nuevo.txt.
    ws.promptText = "  nuevo.txt\t";
    ws.confirmPrompt();
    EXPECT_EQ(ws.prompt, std::nullopt);
    EXPECT_TRUE(QFileInfo(sub + "/nuevo.txt").isFile());
    EXPECT_EQ(ws.message, QString("Archivo creado"));

    ws.prompt = Prompt{Prompt::Kind::NewFolder, sub};
    ws.promptText = "dentro";
    ws.confirmPrompt();
    EXPECT_TRUE(QFileInfo(sub + "/dentro").isDir());
    EXPECT_EQ(ws.message, QString("Carpeta creada"));

    // From sub, two steps up lead out of the project. The prompt must close on a refusal too,
    // leaving the message as the only sign of it.
    ws.prompt = Prompt{Prompt::Kind::NewFile, sub};
    ws.promptText = "../../escapa.txt";
    ws.confirmPrompt();
    EXPECT_EQ(ws.prompt, std::nullopt);
    EXPECT_EQ(ws.message, QString("Nombre no válido"));
}

TEST_F(ProjectFilesTest, RenameMovesTabsAndSavesFirst)
{
    const QString a = file("src/a.py");
    const QString b = file("src/deep/b.py");
    // srcx begins with the same letters as src but is not below it. A rename that compared bare
    // prefixes would move this tab as well.
    const QString other = file("srcx/c.py");
    ws.openTabs = {a, other, b};
    ws.selectedFile = b;
    ws.languageOverride = {{a, "python"}, {other, "ruby"}};
    // Text and original differ, so there is an unsaved edit in b.py when its folder is renamed. It
    // has to be saved while the old path still exists.
    ws.text = "editado";
    ws.original = "original";

    ws.prompt = Prompt{Prompt::Kind::Rename, root + "/src"};
    ws.promptText = " lib ";
    ws.confirmPrompt();
    EXPECT_EQ(ws.message, QString("Renombrado"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ws.prompt, std::nullopt);
    EXPECT_TRUE(QFileInfo(root + "/lib/deep/b.py").isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/src"));
    // Tabs keep their positions: the first and third are rewritten in place around the untouched
    // one.
    EXPECT_EQ(ws.openTabs, (QStringList{root + "/lib/a.py", other, root + "/lib/deep/b.py"}));
    EXPECT_EQ(ws.selectedFile, root + "/lib/deep/b.py");
    EXPECT_EQ(ws.languageOverride.value(root + "/lib/a.py"), "python");
    EXPECT_EQ(ws.languageOverride.value(other), "ruby");
    // Two entries, not three: the key for the old path is replaced rather than kept beside the new
    // one.
    EXPECT_EQ(ws.languageOverride.size(), 2);
    // The editor keeps its text across the rename instead of being emptied or loaded again.
    EXPECT_EQ(ws.text, "editado");
    EXPECT_TRUE(treeHas(root + "/lib/a.py"));
    EXPECT_EQ(reloads, 1);
}

TEST_F(ProjectFilesTest, RenameRefusalsAndFailure)
{
    const QString a = file("a.txt", "A");
    file("b.txt", "B");
    struct Case
    {
        QString typed;
        std::optional<QString> message;
    };
    // Names that already stand in the folder give a message, and "." and ".." count as such
    // because they always exist. An empty name, one with a slash, or the current name after
    // trimming closes the prompt silently.
    const QList<Case> cases{
        {"b.txt", "Ya existe uno con ese nombre"},
        {"..", "Ya existe uno con ese nombre"},
        {".", "Ya existe uno con ese nombre"},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"x/y.txt", std::nullopt},
        {"a.txt", std::nullopt},
        {" a.txt ", std::nullopt},
    };
    for (const Case& c : cases) {
        ws.message.reset();
        ws.prompt = Prompt{Prompt::Kind::Rename, a};
        ws.promptText = c.typed;
        ws.confirmPrompt();
        EXPECT_EQ(ws.message, c.message) << c.typed.toStdString();
        EXPECT_EQ(ws.prompt, std::nullopt);
    }
    EXPECT_EQ(readFile(a), "A");
    EXPECT_EQ(readFile(root + "/b.txt"), "B");
    EXPECT_EQ(reloads, 0);

    // The source is missing while the new name is free, so the name checks pass and the rename
    // itself is what fails.
    ws.prompt = Prompt{Prompt::Kind::Rename, root + "/gone.txt"};
    ws.promptText = "c.txt";
    ws.confirmPrompt();
    EXPECT_EQ(ws.message, QString("No se pudo renombrar"));
    EXPECT_FALSE(QFileInfo::exists(root + "/c.txt"));
}

TEST_F(ProjectFilesTest, PasteCopiesUnderFreeNamesAndKeepsTheClip)
{
    file("src/a.py", "codigo");
    folder("src/inner");
    const QString outside = dir.path() + "/outside.txt";
    ASSERT_TRUE(writeFile(outside, "fuera"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/src/link").constData()), 0);

    // The second field tells a cut from a copy; false means a copy.
    ws.clipboardItem = FileClip{root + "/src", false};
    // Pasting a folder into itself or below itself would have the copy grow inside its own source,
    // so both targets must be refused before anything is written.
    for (const QString& into : QStringList{root + "/src", root + "/src/inner"}) {
        ws.message.reset();
        ws.paste(into);
        EXPECT_EQ(ws.message, QString("No se puede pegar una carpeta dentro de sí misma"));
    }
    EXPECT_EQ(reloads, 0);

    ws.paste(root);
    EXPECT_EQ(ws.message, QString("Copiado"));
    EXPECT_EQ(readFile(root + "/src copia/a.py"), "codigo");
    EXPECT_TRUE(QFileInfo(root + "/src copia/inner").isDir());
    // The link is copied as a link, not as the outside file's contents.
    EXPECT_TRUE(QFileInfo(root + "/src copia/link").isSymLink());
    EXPECT_EQ(QFileInfo(root + "/src copia/link").symLinkTarget(), outside);
    // A copied clip survives the paste, which is what makes the second paste below possible.
    EXPECT_EQ(ws.clipboardItem, (FileClip{root + "/src", false}));
    EXPECT_TRUE(treeHas(root + "/src copia/a.py"));
    EXPECT_EQ(reloads, 1);

    // "src" and "src copia" are both taken now, so the next free name is "src copia 2".
    ws.paste(root);
    EXPECT_TRUE(QFileInfo(root + "/src copia 2/a.py").isFile());
    EXPECT_EQ(readFile(root + "/src/a.py"), "codigo");
}

TEST_F(ProjectFilesTest, PasteCopiesAWholeTreeOrNothing)
{
    // Files in folders at several depths, one of them executable.
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 20; ++f)
            file(QString("tree/d%1/sub/f%2.txt").arg(d).arg(f), QByteArray::number(d * 100 + f));
    folder("tree/empty");
    const QString tool = file("tree/run.sh", "#!/bin/sh\n");
    // The mode is set with chmod because the umask applies to newly created files but not to
    // chmod.
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0750), 0);
    ws.clipboardItem = FileClip{root + "/tree", false};
    ws.paste(root);
    EXPECT_EQ(ws.message, QString("Copiado"));
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 20; ++f)
            EXPECT_EQ(readFile(root + QString("/tree copia/d%1/sub/f%2.txt").arg(d).arg(f)),
                      QByteArray::number(d * 100 + f));
    EXPECT_TRUE(QFileInfo(root + "/tree copia/empty").isDir());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(root + "/tree copia/run.sh").constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // A named pipe is not copied: the paste fails and leaves no half copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/tree/d1/pipe").constData(), 0600), 0);
    ws.message.reset();
    ws.paste(root);
    EXPECT_EQ(ws.message, QString("No se pudo pegar"));
    // "tree copia" remains from the first paste, so this is the name the failed one would have
    // used.
    EXPECT_FALSE(QFileInfo::exists(root + "/tree copia 2"));
}

TEST_F(ProjectFilesTest, CopyItemCopiesATreeAsItStands)
{
    // The same file system as the destination, and another one when the
    // machine has it (the bytes then go through plain reads and writes).
    QTemporaryDir other(QStringLiteral("/dev/shm/qv-copia-XXXXXX"));
    struct stat here
    {
    }, there{};
    QStringList sources{dir.path() + "/fuente"};
    // Different device numbers prove that the two folders are on separate file systems. If they
    // match, a second round would only repeat the first.
    if (other.isValid() && ::stat(QFile::encodeName(dir.path()).constData(), &here) == 0
        && ::stat(QFile::encodeName(other.path()).constData(), &there) == 0 && here.st_dev != there.st_dev)
        sources.append(other.path() + "/fuente");

    for (const QString& source : std::as_const(sources)) {
        SCOPED_TRACE(source.toStdString());
        // An ASSERT inside a lambda leaves the lambda, not the test. The mode is applied after
        // writing, so a read-only file such as the 0444 one can still be filled.
        auto put = [&](const QString& rel, const QByteArray& data, unsigned mode = 0644) {
            ASSERT_TRUE(writeFile(source + "/" + rel, data));
            ASSERT_EQ(::chmod(QFile::encodeName(source + "/" + rel).constData(), mode), 0);
        };
        // The target is stored exactly as given and need not exist, which is what allows relative
        // and broken links.
        auto link = [&](const QByteArray& target, const QString& rel) {
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(source + "/" + rel).constData()), 0);
        };
        // Folders of many files next to each other and one inside another.
        for (int d = 0; d < 6; ++d)
            for (int f = 0; f < 30; ++f)
                put(QString("d%1/f%2.txt").arg(d).arg(f), QByteArray::number(d * 1000 + f));
        put("a/b/c/hondo.txt", "hondo");
        put(QString::fromUtf8("a/vacío.txt"), "");
        // 3 MiB plus 17 bytes is 3145745, not a multiple of any usual buffer size, so the last
        // piece of a copy made in blocks is a short one.
        QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // Fills every byte left uninitialised above with a value that depends on its position:
        // index 1 gives 7919 >> 3 = 989, whose low eight bits are 221.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 3);
        put("a/b/grande.bin", big);
        put("run.sh", "#!/bin/sh\n", 0750);
        put("solo-lectura.txt", "fijo", 0444);
        put("a/privado.txt", "mío", 0600);
        ASSERT_TRUE(QDir().mkpath(source + "/a/vacía"));
        // Links up the tree, to itself, into it, to nowhere and outside.
        link("../..", "a/b/arriba");
        link(".", "a/aquí");
        link("b/c/hondo.txt", "a/al-hondo");
        link("no/existe", "roto");
        link(QFile::encodeName(dir.path() + "/fuera.txt"), "d2/fuera");

        // The index in the name keeps the copies of the two sources apart, as both land in the
        // same project folder.
        const QString copy = root + "/copia-" + QString::number(sources.indexOf(source));
        ASSERT_TRUE(ProjectFiles::copyItem(source, copy));
        EXPECT_EQ(snapshot(copy), snapshot(source));
        EXPECT_FALSE(ProjectFiles::copyItem(source, copy)) << "nothing is copied over what stands";

        // A lone file and a lone link.
        ASSERT_TRUE(ProjectFiles::copyItem(source + "/a/b/grande.bin", copy + "-grande.bin"));
        EXPECT_EQ(readFile(copy + "-grande.bin"), big);
        ASSERT_TRUE(ProjectFiles::copyItem(source + "/a/b/arriba", copy + "-arriba"));
        // The target must stay "../.." to the letter, although it leads somewhere else from the
        // new place.
        EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(copy + "-arriba").toStdString()), "../..");
    }
}

TEST_F(ProjectFilesTest, ACopyThatFailsHalfWayLeavesNothingAndSaysSo)
{
    // Many small files are copied before the large one cannot be written:
    // files may not grow past 64 KiB for this process (which binds root
    // too), as on a full disk.
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 40; ++f)
            file(QString("tree/d%1/f%2.txt").arg(d).arg(f), "poco");
    file("tree/d3/grande.bin", QByteArray(256 * 1024, 'g'));
    // Taken before the attempt, so the last check can show that a failed copy left its source
    // unchanged.
    const auto before = snapshot(root + "/tree");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. Keeping the hard limit is what lets an unprivileged process
    // raise it again afterwards.
    const rlimit small{64 * 1024, saved.rlim_max};
    // By default SIGXFSZ ends the process when a write passes the limit. Once ignored, the write
    // fails with EFBIG instead, so this has to come before the limit is set.
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ws.clipboardItem = FileClip{root + "/tree", false};
    // The limit covers the whole process, test output included, so it and the handler are put back
    // before any result is checked.
    ws.paste(root);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ws.message, QString("No se pudo pegar"));
    EXPECT_FALSE(QFileInfo::exists(root + "/tree copia"));
    EXPECT_FALSE(treeHas(root + "/tree copia"));
    EXPECT_EQ(snapshot(root + "/tree"), before);
}

TEST_F(ProjectFilesTest, PasteOfACutItemMoves)
{
    const QString a = file("a.txt", "mio");
    file("docs/a.txt", "ya estaba");
    ws.openTabs = {a};
    ws.selectedFile = a;
    ws.text = "sin guardar";

    // Into its own folder: nothing moves, the clip goes quietly.
    ws.clipboardItem = FileClip{a, true};
    // "/." spells the same folder in another way, so the match with the item's own folder cannot
    // rest on comparing the two strings.
    ws.paste(root + "/.");
    EXPECT_EQ(ws.clipboardItem, std::nullopt);
    EXPECT_EQ(ws.message, std::nullopt);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(saves, 0);

    // docs already has an a.txt, so the moved file must take the name "a copia.txt" and leave the
    // other one alone.
    ws.clipboardItem = FileClip{a, true};
    ws.paste(root + "/docs");
    EXPECT_EQ(ws.message, QString("Movido"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ws.clipboardItem, std::nullopt);
    EXPECT_EQ(readFile(root + "/docs/a copia.txt"), "mio");
    EXPECT_EQ(readFile(root + "/docs/a.txt"), "ya estaba");
    EXPECT_FALSE(QFileInfo::exists(a));
    // The open tab and the selection follow the file to its new name, not just to its new folder.
    EXPECT_EQ(ws.openTabs, QStringList{root + "/docs/a copia.txt"});
    EXPECT_EQ(ws.selectedFile, root + "/docs/a copia.txt");
    EXPECT_EQ(reloads, 1);
}

TEST_F(ProjectFilesTest, FailedPasteKeepsTheClip)
{
    folder("docs");
    ws.clipboardItem = FileClip{root + "/gone.txt", true};
    ws.paste(root + "/docs");
    EXPECT_EQ(ws.message, QString("No se pudo pegar"));
    EXPECT_EQ(ws.clipboardItem, (FileClip{root + "/gone.txt", true}));
    // The versions pane is reloaded even though the paste failed, unlike the refusals of a folder
    // pasted into itself.
    EXPECT_EQ(reloads, 1);

    ws.clipboardItem = FileClip{root + "/gone.txt", false};
    ws.message.reset();
    ws.paste(root + "/docs");
    EXPECT_EQ(ws.message, QString("No se pudo pegar"));
    EXPECT_TRUE(ws.clipboardItem.has_value());

    // A folder that is a link to somewhere outside the project takes nothing.
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/out").constData()), 0);
    const QString a = file("a.txt");
    // Both ways are tried because a copy writes into the target while a cut would also take the
    // file away from the project.
    for (bool cut : {false, true}) {
        ws.clipboardItem = FileClip{a, cut};
        ws.paste(root + "/out");
        EXPECT_EQ(ws.message, QString("No se pudo pegar"));
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(QFileInfo(a).isFile());

    // With nothing on the clip, paste does nothing and gives no message.
    ws.clipboardItem.reset();
    ws.message.reset();
    ws.paste(root);
    EXPECT_EQ(ws.message, std::nullopt);
}

TEST_F(ProjectFilesTest, TrashClosesTheTabsBelowAndMovesToTheUserTrash)
{
    const QString a = file("src/a.py");
    const QString b = file("src/deep/b.py");
    const QString keep = file("srcx/c.py");
    ws.openTabs = {a, keep, b};
    const QString trash = Trash::homeTrash();
    // The test later relies on exact names and on a count of entries, so it must begin without a
    // Trash folder.
    ASSERT_FALSE(QFileInfo::exists(trash));

    ws.trash(root + "/src");
    EXPECT_EQ(ws.message, QString("Movido a la papelera"));
    // The flag is false for both: files on their way to the Trash are closed without saving.
    EXPECT_EQ(closed, (QList<std::pair<QString, bool>>{{a, false}, {b, false}}));
    EXPECT_EQ(ws.openTabs, QStringList{keep});
    EXPECT_FALSE(QFileInfo::exists(root + "/src"));
    // This is the freedesktop.org layout: the item goes under files, and a .trashinfo record of
    // the same name goes under info.
    EXPECT_TRUE(QFileInfo(trash + "/files/src/deep/b.py").isFile());
    EXPECT_TRUE(QFileInfo(trash + "/info/src.trashinfo").isFile());
    // The empty string stands for the Trash folder itself. All three folders must be open to their
    // owner only.
    for (const char* sub : {"", "/files", "/info"}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(trash + sub).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    EXPECT_FALSE(treeHas(a));
    EXPECT_EQ(reloads, 1);

    // A second item of the same name is kept beside the first.
    file("src/other.txt");
    ws.trash(root + "/src");
    EXPECT_EQ(ws.message, QString("Movido a la papelera"));
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
}

TEST_F(ProjectFilesTest, TrashFailuresAreReported)
{
    const QString a = file("a.txt", "sigo aqui");
    ws.openTabs = {a};

    // The Trash cannot be made: the item stays where it is.
    const QString trash = Trash::homeTrash();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trash).absolutePath()));
    // A plain file at this path keeps the folder from being made, which forces the failure without
    // depending on permissions that root would bypass.
    ASSERT_TRUE(writeFile(trash, "no soy una carpeta"));
    ws.trash(a);
    EXPECT_EQ(ws.message, QString("No se pudo eliminar"));
    EXPECT_EQ(readFile(a), "sigo aqui");
    EXPECT_TRUE(ws.openTabs.isEmpty()); // tabs stay closed
    EXPECT_EQ(reloads, 1);
    // A move with a wrongly built destination could drop the file into the working directory, so
    // that place is checked too.
    QDir cwd;
    EXPECT_FALSE(QFileInfo::exists(cwd.absoluteFilePath("a.txt")));

    // With the obstacle gone, the next failure can only come from the missing item.
    ASSERT_TRUE(QFile::remove(trash));
    ws.trash(root + "/missing.txt");
    EXPECT_EQ(ws.message, QString("No se pudo eliminar"));

    // A link goes to the Trash itself; what it points to stays.
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(root + "/alias").constData()), 0);
    ws.trash(root + "/alias");
    EXPECT_EQ(ws.message, QString("Movido a la papelera"));
    EXPECT_EQ(readFile(a), "sigo aqui");
    EXPECT_FALSE(FileOps::exists(root + "/alias"));
}

TEST_F(ProjectFilesTest, ReferencesGoToTheChatOrTheClipboard)
{
    QList<std::pair<QString, QString>> typed;
    bool terminal = true;
    // The lambda captures terminal by reference, so changing the variable later switches the
    // answer without installing a new hook.
    ws.hooks.insertInChat = [&](const QString& cwd, const QString& text) {
        typed.append({cwd, text});
        return terminal;
    };

    ws.addToChat(root + "/src", true);
    // The reference is relative to the project, and a folder gets a closing slash. The text typed
    // into the chat ends in a space, which the clipboard version below does not have.
    EXPECT_EQ(typed, (QList<std::pair<QString, QString>>{{root, "@src/ "}}));
    EXPECT_EQ(ws.message, QString("Agregado al chat"));
    EXPECT_TRUE(clipboard.isEmpty());

    terminal = false;
    ws.addToChat(root + "/src", true);
    EXPECT_EQ(clipboard, "@src/");
    EXPECT_EQ(ws.message, QString::fromUtf8("Copiado: pégalo en el chat"));

    ws.addToChat(root + "/src/a.py", false);
    EXPECT_EQ(clipboard, "@src/a.py");

    ws.putOnClipboard(root + "/src/a.py");
    EXPECT_EQ(clipboardFile, root + "/src/a.py");

    // A clipboard that did not take the text gets no note telling the user
    // to paste it.
    ws.hooks.putTextOnClipboard = [](const QString&) { return false; };
    ws.addToChat(root + "/src/a.py", false);
    EXPECT_EQ(ws.message, QString::fromUtf8("No se pudo copiar la referencia"));
}

TEST_F(ProjectFilesTest, ACopyInTheBackgroundSaysSoUntilItEnds)
{
    file("src/a.py", "x");
    std::function<void()> finish;
    QStringList asked;
    // Stands in for a worker thread: it only stores the job, and the test runs it later by calling
    // finish. That makes the state between start and end visible without any timing.
    ws.hooks.copyInBackground = [&](const QString& from, const QString& to,
                                    std::function<void(bool, const QList<FileNode>&)> done) {
        asked = {from, to};
        // The paths and the callback are captured by value because this runs after the hook has
        // returned, when its parameters no longer exist.
        finish = [this, from, to, done] {
            const bool copied = ProjectFiles::copyItem(from, to);
            done(copied, ProjectFiles::listTree(root));
        };
    };
    ws.clipboardItem = FileClip{root + "/src", false};
    ws.paste(root);
    EXPECT_EQ(ws.message, QString::fromUtf8("Copiando…"));
    EXPECT_EQ(asked, (QStringList{root + "/src", root + "/src copia"}));
    EXPECT_FALSE(QFileInfo::exists(root + "/src copia"));
    // Counting from here separates the reload caused by the end of the copy from any made when it
    // started.
    const int before = reloads;
    ASSERT_TRUE(finish);
    finish();
    EXPECT_EQ(ws.message, QString("Copiado"));
    // The tree listed with the copy is the one shown.
    EXPECT_TRUE(treeHas(root + "/src copia/a.py"));
    EXPECT_EQ(readFile(root + "/src copia/a.py"), QByteArray("x"));
    EXPECT_EQ(reloads, before + 1);
    EXPECT_TRUE(ws.clipboardItem) << "a copy can be pasted again";
}

// Runs without the fixture: the paths are not on disk and no hooks are set, so remap has to work
// on the workspace's own state alone.
TEST(ProjectFilesRemap, MapsTheItemAndWhatLiesBelowIt)
{
    ProjectFiles ws;
    // The item itself, something below it, a neighbour sharing its prefix and an unrelated file:
    // only the first two may change.
    ws.openTabs = {"/p/a", "/p/a/x.txt", "/p/ab/y.txt", "/p/b/z.txt"};
    ws.selectedFile = "/p/a/x.txt";
    ws.languageOverride = {{"/p/a/x.txt", "python"}, {"/p/b/z.txt", "go"}};
    ws.text = "sin guardar";

    ws.remap("/p/a", "/p/c");
    EXPECT_EQ(ws.openTabs, (QStringList{"/p/c", "/p/c/x.txt", "/p/ab/y.txt", "/p/b/z.txt"}));
    EXPECT_EQ(ws.selectedFile, QString("/p/c/x.txt"));
    EXPECT_EQ(ws.languageOverride, (QHash<QString, QString>{{"/p/c/x.txt", "python"}, {"/p/b/z.txt", "go"}}));
    EXPECT_EQ(ws.text, "sin guardar");

    // Two keys landing on one path keep one of their values.
    ws.languageOverride = {{"/p/c/x.txt", "python"}, {"/p/d/x.txt", "go"}};
    ws.remap("/p/d", "/p/c");
    EXPECT_EQ(ws.languageOverride.size(), 1);
    EXPECT_TRUE(ws.languageOverride.contains("/p/c/x.txt"));

    // With no file selected, a remap must leave the selection empty rather than build a path from
    // nothing.
    ws.selectedFile.reset();
    ws.remap("/p/c", "/p/e");
    EXPECT_EQ(ws.selectedFile, std::nullopt);
}
