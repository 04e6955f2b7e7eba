// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "GitFixture.h"
#include "workspace/Git.h"

using namespace GitFixture;

namespace {

QString fileIn(const QString& dir, const char* name)
{
    return dir + u'/' + QString::fromUtf8(name);
}

QStringList tempIndexFiles()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quorvantel-index-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(GitVersions, ProgramsNamedByTheRepositoryNeverRun)
{
    const QString root = Sandbox::current().root();
    const QString repo = repoWith(QStringLiteral("untrusted"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString fsmonitor = root + QLatin1String("/fsmonitor-ran"), hook = root + QLatin1String("/hook-ran");
    script(root + QLatin1String("/bin/monitor"), "touch '" + QFile::encodeName(fsmonitor) + "'\nexit 1");
    git(repo, {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), root + QLatin1String("/bin/monitor")});
    for (const char* name : {"pre-commit", "commit-msg", "post-commit", "post-index-change"})
        script(repo + QLatin1String("/.git/hooks/") + QLatin1String(name), "touch '" + QFile::encodeName(hook) + "'");
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "changed\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/b.txt"), "new\n"));

    EXPECT_EQ(Git::changedFiles(repo).size(), 2);
    EXPECT_EQ(Git::log(repo, 200).size(), 1);
    EXPECT_TRUE(Git::diff(repo).contains(QLatin1String("diff --git a/b.txt b/b.txt")));
    EXPECT_TRUE(Git::snapshot(repo, QStringLiteral("segunda")));
    EXPECT_TRUE(Git::diff(repo, Git::log(repo, 1).value(0).id).startsWith(QLatin1String("segunda\n")));
    EXPECT_FALSE(QFile::exists(fsmonitor));
    EXPECT_FALSE(QFile::exists(hook));

    // The fixture is live: git on its own starts both.
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "again\n"));
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("tercera")});
    EXPECT_TRUE(QFile::exists(fsmonitor));
    EXPECT_TRUE(QFile::exists(hook));
}

TEST(GitVersions, SignatureProgramNeverRuns)
{
    const QString root = Sandbox::current().root();
    const QString marker = root + QLatin1String("/gpg-ran");
    const QString repo = repoWith(QStringLiteral("signed"), {{QStringLiteral("a.txt"), "a\n"}});
    // A commit carrying a signature header, written as a raw object.
    const QString tree = gitOut(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
    const QString parent = gitOut(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    const QByteArray object = "tree " + tree.toLatin1() + "\nparent " + parent.toLatin1()
                              + "\nauthor a <a@b> 1700000000 +0000\ncommitter a <a@b> 1700000000 +0000\n"
                                "gpgsig -----BEGIN PGP SIGNATURE-----\n \n -----END PGP SIGNATURE-----\n\nfirmada\n";
    ASSERT_TRUE(writeFile(root + QLatin1String("/commit.txt"), object));
    const QString signedCommit =
        gitOut(repo, {QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                      QStringLiteral("-w"), root + QLatin1String("/commit.txt")});
    git(repo, {QStringLiteral("update-ref"), QStringLiteral("HEAD"), signedCommit});
    script(root + QLatin1String("/bin/gpg"), "touch '" + QFile::encodeName(marker) + "'");
    git(repo, {QStringLiteral("config"), QStringLiteral("gpg.program"), root + QLatin1String("/bin/gpg")});
    git(repo, {QStringLiteral("config"), QStringLiteral("log.showSignature"), QStringLiteral("true")});

    EXPECT_EQ(Git::log(repo, 200).value(0).subject, QStringLiteral("firmada"));
    EXPECT_TRUE(Git::diff(repo, signedCommit).startsWith(QLatin1String("firmada\n")));
    EXPECT_FALSE(QFile::exists(marker));

    git(repo, {QStringLiteral("log"), QStringLiteral("-1")});
    EXPECT_TRUE(QFile::exists(marker)); // the fixture is live
}

TEST(GitVersions, NestedRepositoryFiltersNeverRun)
{
    const QString root = Sandbox::current().root();
    const QString marker = root + QLatin1String("/nested-filter-ran");
    const QString outer = repoWith(QStringLiteral("outer"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString inner = outer + QLatin1String("/deps/inner");
    QDir().mkpath(inner);
    git(inner, {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(writeFile(inner + QLatin1String("/f.txt"), "f\n"));
    git(inner, {QStringLiteral("add"), QStringLiteral("-A")});
    git(inner, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("i")});

    // A harmless nested repository is recorded like any other change.
    EXPECT_TRUE(Git::snapshot(outer, QStringLiteral("con repositorio dentro")));
    EXPECT_EQ(gitOut(outer, {QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("deps")}).left(7),
              QStringLiteral("160000 "));

    ASSERT_TRUE(writeFile(inner + QLatin1String("/.gitattributes"), "* filter=evil\n"));
    git(inner,
        {QStringLiteral("config"), QStringLiteral("filter.evil.clean"), QStringLiteral("touch '%1'; cat").arg(marker)});
    ASSERT_TRUE(writeFile(inner + QLatin1String("/f.txt"), "g\n"));
    ASSERT_TRUE(writeFile(outer + QLatin1String("/a.txt"), "b\n"));

    // The change marks never enter the nested work tree; adding would, so
    // no version is made.
    EXPECT_TRUE(Git::hasChanges(outer));
    EXPECT_EQ(Git::changedFiles(outer), (QMap<QString, QString>{{QStringLiteral("a.txt"), QStringLiteral("M")}}));
    EXPECT_FALSE(QFile::exists(marker)) << "status";
    EXPECT_TRUE(Git::diff(outer).contains(QLatin1String("diff --git a/a.txt b/a.txt")));
    EXPECT_FALSE(QFile::exists(marker)) << "diff";
    EXPECT_FALSE(Git::snapshot(outer, QStringLiteral("no")));
    EXPECT_FALSE(QFile::exists(marker)) << "snapshot";
    EXPECT_FALSE(Git::run({QStringLiteral("add"), QStringLiteral("-A")}, outer + QLatin1String("/deps")).ok);
    EXPECT_EQ(Git::iterationCount(outer), 2);
    EXPECT_FALSE(QFile::exists(marker));

    git(outer, {QStringLiteral("add"), QStringLiteral("-A")});
    EXPECT_TRUE(QFile::exists(marker)); // the fixture is live
}

TEST(GitVersions, InitIfNeededStartsARepositoryOnMain)
{
    // A default branch of another name in the user's configuration.
    const QString gitConfig = Sandbox::current().gitConfig();
    ASSERT_TRUE(writeFile(gitConfig, readFile(gitConfig) + "[init]\n\tdefaultBranch = trunk\n"));
    const QString dir = folder(QStringLiteral("nuevo"));
    EXPECT_EQ(Git::iterationCount(dir), 0);

    Git::initIfNeeded(dir);
    EXPECT_TRUE(Git::isRepo(dir));
    EXPECT_EQ(gitOut(dir, {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}),
              QStringLiteral("main"));
    const QByteArray ignore = readFile(dir + QLatin1String("/.gitignore"));
    EXPECT_EQ(ignore, QByteArray(".DS_Store\nnode_modules/\n.build/\n__pycache__/\n.venv/\n"));
    EXPECT_EQ(ignore.size(), 52);
    const QList<Git::Commit> log = Git::log(dir, 200);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].subject, QStringLiteral("Inicio de la sesión"));
    EXPECT_EQ(Git::iterationCount(dir), 1);
    EXPECT_EQ(
        gitOut(dir, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%an <%ae>|%cn <%ce>")}),
        QStringLiteral("Quorvantel AI <versiones@quorvantel.local>|Quorvantel AI <versiones@quorvantel.local>"));
    EXPECT_EQ(gitOut(dir, {QStringLiteral("ls-files")}), QStringLiteral(".gitignore"));
}

TEST(GitVersions, InitIfNeededKeepsWhatExists)
{
    // An own .gitignore stays as it is.
    const QString withIgnore = folder(QStringLiteral("con-ignore"));
    ASSERT_TRUE(writeFile(withIgnore + QLatin1String("/.gitignore"), "mio\n"));
    ASSERT_TRUE(writeFile(withIgnore + QLatin1String("/mio"), "x"));
    ASSERT_TRUE(writeFile(withIgnore + QLatin1String("/main.c"), "int main;\n"));
    Git::initIfNeeded(withIgnore);
    EXPECT_EQ(readFile(withIgnore + QLatin1String("/.gitignore")), QByteArray("mio\n"));
    EXPECT_EQ(gitOut(withIgnore, {QStringLiteral("ls-files")}), QStringLiteral(".gitignore\nmain.c"));

    // A folder that does not exist is not made.
    const QString missing = folder(QStringLiteral("padre")) + QLatin1String("/no-existe");
    Git::initIfNeeded(missing);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A repository already: nothing runs.
    const QString repo = repoWith(QStringLiteral("ya"), {{QStringLiteral("a.txt"), "a\n"}});
    {
        Recorder rec;
        Git::initIfNeeded(repo);
        EXPECT_TRUE(rec.invocations().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(repo + QLatin1String("/.gitignore")));

    // A subfolder of a repository gets a repository of its own.
    const QString sub = repo + QLatin1String("/sub");
    ASSERT_TRUE(writeFile(sub + QLatin1String("/s.txt"), "s\n"));
    EXPECT_FALSE(Git::isRepo(sub));
    Git::initIfNeeded(sub);
    EXPECT_TRUE(QFileInfo(sub + QLatin1String("/.git")).isDir());
    EXPECT_TRUE(Git::isRepo(sub));
    EXPECT_EQ(Git::iterationCount(sub), 1);
    EXPECT_EQ(Git::iterationCount(repo), 1);
}

TEST(GitVersions, InitThatFailsLeavesTheEnclosingRepositoryAlone)
{
    // git that cannot start a repository in the folder (one it may not
    // write, say) but works everywhere else.
    const QString fake = Sandbox::current().root() + QLatin1String("/bin/no-init-git");
    script(fake, "for a in \"$@\"; do [ \"$a\" = init ] && { echo 'fatal: cannot mkdir .git' >&2; exit 128; }; done\n"
                 "exec "
                     + QFile::encodeName(realGit()) + " \"$@\"");
    const QString repo = repoWith(QStringLiteral("padre"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "sin guardar\n"));
    const QString sub = repo + QLatin1String("/sub");
    ASSERT_TRUE(writeFile(sub + QLatin1String("/s.txt"), "s\n"));
    {
        const ProgramOverride noInit(fake);
        Git::initIfNeeded(sub);
    }
    EXPECT_FALSE(QFileInfo::exists(sub + QLatin1String("/.git")));
    EXPECT_FALSE(QFileInfo::exists(sub + QLatin1String("/.gitignore")));
    EXPECT_EQ(gitOut(repo, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("1"));
    EXPECT_EQ(gitOut(repo, {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QString());
    EXPECT_EQ(readFile(repo + QLatin1String("/a.txt")), QByteArray("sin guardar\n"));

    // With a git that can, the subfolder gets its own first version.
    Git::initIfNeeded(sub);
    EXPECT_EQ(Git::iterationCount(sub), 1);
    EXPECT_EQ(gitOut(repo, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("1"));
}

TEST(GitVersions, IsRepoOnlyForTheTopFolder)
{
    const QString repo = repoWith(QStringLiteral("top"), {{QStringLiteral("d/a.txt"), "a\n"}});
    const QString link = repo + QLatin1String("/../enlace");
    ASSERT_TRUE(QFile::link(repo, link));
    const QString subLink = repo + QLatin1String("/../enlace-sub");
    ASSERT_TRUE(QFile::link(repo + QLatin1String("/d"), subLink));
    const QString worktree = repo + QLatin1String("/../wt");
    git(repo, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), worktree});
    ASSERT_TRUE(QFileInfo(worktree + QLatin1String("/.git")).isFile());

    const struct
    {
        QString folder;
        bool repo;
    } cases[] = {
        {repo, true},
        {link, true},
        {worktree, true},
        {repo + QLatin1String("/d"), false},
        {subLink, false},
        {folder(QStringLiteral("suelta")), false},
        {repo + QLatin1String("/missing"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Git::isRepo(c.folder), c.repo) << c.folder.toStdString();
}

TEST(GitVersions, SnapshotOnlyWhenSomethingChanged)
{
    const QString repo = repoWith(QStringLiteral("snap"), {{QStringLiteral("a.txt"), "a\n"}});
    EXPECT_FALSE(Git::hasChanges(repo));
    EXPECT_FALSE(Git::snapshot(repo, QStringLiteral("nada")));
    EXPECT_EQ(Git::iterationCount(repo), 1);

    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "b\n"));
    EXPECT_TRUE(Git::hasChanges(repo));
    EXPECT_TRUE(Git::snapshot(repo, QStringLiteral("Iteración 2")));
    EXPECT_FALSE(Git::hasChanges(repo));
    EXPECT_EQ(Git::iterationCount(repo), 2);
    EXPECT_EQ(Git::log(repo, 200).value(0).subject, QStringLiteral("Iteración 2"));

    // Not a repository of its own: no version, not even in the enclosing one.
    const QString sub = repo + QLatin1String("/sub");
    ASSERT_TRUE(writeFile(sub + QLatin1String("/x.txt"), "x\n"));
    EXPECT_FALSE(Git::snapshot(sub, QStringLiteral("no")));
    EXPECT_EQ(Git::iterationCount(repo), 2);
}

TEST(GitVersions, ChangedFilesMarksEveryKindOfChange)
{
    const QString repo = repoWith(QStringLiteral("marks"), {{QStringLiteral("edit.txt"), "e\n"},
                                                            {QStringLiteral("gone.txt"), "g\n"},
                                                            {QStringLiteral("old.txt"), "o\n"},
                                                            {QStringLiteral("canción.txt"), "c\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/edit.txt"), "edited\n"));
    ASSERT_TRUE(QFile::remove(repo + QLatin1String("/gone.txt")));
    ASSERT_TRUE(QFile::rename(repo + QLatin1String("/old.txt"), repo + QLatin1String("/renamed.txt")));
    ASSERT_TRUE(writeFile(fileIn(repo, "canción.txt"), "editada\n"));
    const char* created[] = {"dir/sub/new.txt",        "con espacio.txt",  "ñandú/árbol.md", "comilla\"dentro.txt",
                             "\"entre comillas\".txt", "línea\nnueva.txt", "tab\there.txt"};
    for (const char* name : created)
        ASSERT_TRUE(writeFile(fileIn(repo, name), "n\n")) << name;
    ASSERT_TRUE(writeFile(repo + QLatin1String("/staged.txt"), "s\n"));
    git(repo, {QStringLiteral("add"), QStringLiteral("staged.txt")});

    QMap<QString, QString> expected = {
        {QStringLiteral("edit.txt"), QStringLiteral("M")},    {QStringLiteral("gone.txt"), QStringLiteral("D")},
        {QStringLiteral("old.txt"), QStringLiteral("D")},     {QStringLiteral("renamed.txt"), QStringLiteral("A")},
        {QStringLiteral("canción.txt"), QStringLiteral("M")}, {QStringLiteral("staged.txt"), QStringLiteral("A")},
    };
    for (const char* name : created)
        expected.insert(QString::fromUtf8(name), QStringLiteral("A"));
    EXPECT_EQ(Git::changedFiles(repo), expected);

    // A staged rename is still a deletion and an addition.
    git(repo, {QStringLiteral("add"), QStringLiteral("-A")});
    const QMap<QString, QString> staged = Git::changedFiles(repo);
    EXPECT_EQ(staged.value(QStringLiteral("old.txt")), QStringLiteral("D"));
    EXPECT_EQ(staged.value(QStringLiteral("renamed.txt")), QStringLiteral("A"));
}

TEST(GitVersions, LogReadsEveryField)
{
    const QString empty = folder(QStringLiteral("sin-versiones"));
    git(empty, {QStringLiteral("init"), QStringLiteral("-q")});
    EXPECT_TRUE(Git::log(empty, 200).isEmpty());
    EXPECT_EQ(Git::iterationCount(empty), 0);

    const QString repo = repoWith(QStringLiteral("log"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/b.txt"), "b\n"));
    git(repo, {QStringLiteral("add"), QStringLiteral("-A")});
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("añade b · ünicode")},
        {QStringLiteral("GIT_COMMITTER_DATE=1700000000 +0100")});
    git(repo, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
               QStringLiteral("--allow-empty-message"), QStringLiteral("-m"), QString()});

    const QList<Git::Commit> all = Git::log(repo, 200);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].subject, QString());
    EXPECT_EQ(all[1].subject, QStringLiteral("añade b · ünicode"));
    EXPECT_EQ(all[1].date, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(all[2].subject, QStringLiteral("primera"));
    for (const Git::Commit& c : all) {
        EXPECT_EQ(c.id.size(), 40);
        EXPECT_TRUE(c.id.startsWith(c.shortHash) && c.shortHash.size() >= 4) << c.shortHash.toStdString();
    }
    EXPECT_EQ(all[1].id, gitOut(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}));

    EXPECT_EQ(Git::log(repo, 2), all.mid(0, 2));
    const QList<Git::Commit> ofB = Git::log(repo, 200, QStringLiteral("b.txt"));
    ASSERT_EQ(ofB.size(), 1);
    EXPECT_EQ(ofB[0], all[1]);
    EXPECT_EQ(Git::log(repo, 200, QStringLiteral("a.txt")), QList<Git::Commit>{all[2]});
}

TEST(GitVersions, DiffOfAVersion)
{
    const QString repo = repoWith(QStringLiteral("show"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "b\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/c.txt"), "c\n"));
    ASSERT_TRUE(Git::snapshot(repo, QStringLiteral("dos archivos")));
    const QString id = Git::log(repo, 1).value(0).id;

    const QString text = Git::diff(repo, id);
    EXPECT_TRUE(text.startsWith(QLatin1String("dos archivos\n\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("diff --git a/a.txt b/a.txt")));
    EXPECT_TRUE(text.contains(QLatin1String("+b")));
    const QString onlyC = Git::diff(repo, id, QStringLiteral("c.txt"));
    EXPECT_TRUE(onlyC.contains(QLatin1String("diff --git a/c.txt b/c.txt")));
    EXPECT_FALSE(onlyC.contains(QLatin1String("a.txt")));

    // git's own error text is the answer for an unknown version.
    EXPECT_TRUE(Git::diff(repo, QStringLiteral("0123456789abcdef")).contains(QLatin1String("0123456789abcdef")));
    // A revision git would take as an option is refused before git runs.
    const QString written = Sandbox::current().root() + QLatin1String("/written");
    EXPECT_EQ(Git::diff(repo, QStringLiteral("--output=") + written), QString());
    EXPECT_FALSE(QFile::exists(written));
}

TEST(GitVersions, DiffOfUnsavedChangesLeavesTheIndexAlone)
{
    const QString repo = repoWith(QStringLiteral("unsaved"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "cambiado\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/nuevo/n.txt"), "nuevo\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/.gitignore"), "*.log\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/ruido.log"), "x\n"));
    const QString indexPath = repo + QLatin1String("/.git/index");
    const QByteArray index = readFile(indexPath);
    ASSERT_FALSE(index.isEmpty());

    const QString text = Git::diff(repo);
    EXPECT_TRUE(text.contains(QLatin1String("diff --git a/a.txt b/a.txt")));
    EXPECT_TRUE(text.contains(QLatin1String("+cambiado")));
    EXPECT_TRUE(text.contains(QLatin1String("diff --git a/nuevo/n.txt b/nuevo/n.txt")));
    EXPECT_TRUE(text.contains(QLatin1String("+nuevo")));
    EXPECT_FALSE(text.contains(QLatin1String("ruido.log")));

    const QString onlyNew = Git::diff(repo, std::nullopt, QStringLiteral("nuevo"));
    EXPECT_TRUE(onlyNew.contains(QLatin1String("nuevo/n.txt")));
    EXPECT_FALSE(onlyNew.contains(QLatin1String("a.txt")));

    EXPECT_EQ(readFile(indexPath), index);
    EXPECT_TRUE(tempIndexFiles().isEmpty()) << tempIndexFiles().join(u' ').toStdString();
    // The new file is still untracked for the repository itself.
    EXPECT_EQ(Git::changedFiles(repo).value(QStringLiteral("nuevo/n.txt")), QStringLiteral("A"));
    EXPECT_EQ(gitOut(repo, {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QString());

    // Without any version yet the diff is git's error, and nothing is left behind.
    const QString bare = folder(QStringLiteral("sin-head"));
    git(bare, {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(writeFile(bare + QLatin1String("/x.txt"), "x\n"));
    EXPECT_FALSE(Git::diff(bare).contains(QLatin1String("diff --git")));
    EXPECT_TRUE(tempIndexFiles().isEmpty());
}

TEST(GitVersions, NestedRepositoryDiffProgramsNeverRun)
{
    const QString root = Sandbox::current().root();
    const QString marker = root + QLatin1String("/nested-diff-ran");
    const QString outer = repoWith(QStringLiteral("outer"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString inner = outer + QLatin1String("/inner");
    QDir().mkpath(inner);
    git(inner, {QStringLiteral("init"), QStringLiteral("-q")});
    script(root + QLatin1String("/bin/differ"), "touch '" + QFile::encodeName(marker) + "'");
    git(inner, {QStringLiteral("config"), QStringLiteral("diff.evil.command"), root + QLatin1String("/bin/differ")});
    ASSERT_TRUE(writeFile(inner + QLatin1String("/.gitattributes"), "* diff=evil\n"));
    const auto innerCommit = [&](const QByteArray& content) {
        ASSERT_TRUE(writeFile(inner + QLatin1String("/f.txt"), content));
        git(inner, {QStringLiteral("add"), QStringLiteral("-A")});
        git(inner, {QStringLiteral("commit"), QStringLiteral("-qm"), QString::fromLatin1(content)});
    };
    innerCommit("1\n");
    git(outer, {QStringLiteral("add"), QStringLiteral("inner")});
    git(outer, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("con inner")});
    innerCommit("2\n");
    git(outer, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("inner avanza")});
    innerCommit("3\n"); // not yet recorded: an unsaved change of the outer repository
    // Show a nested repository's changes as its own diff, which git makes
    // with a run inside it, under its configuration.
    git(outer, {QStringLiteral("config"), QStringLiteral("diff.submodule"), QStringLiteral("diff")});
    const QString head = gitOut(outer, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});

    EXPECT_TRUE(Git::diff(outer, head).contains(QLatin1String("+Subproject commit ")));
    EXPECT_FALSE(QFile::exists(marker)) << "version";
    EXPECT_TRUE(Git::diff(outer).contains(QLatin1String("+Subproject commit ")));
    EXPECT_FALSE(QFile::exists(marker)) << "unsaved changes";

    git(outer, {QStringLiteral("show"), head});
    EXPECT_TRUE(QFile::exists(marker)); // the fixture is live
}

TEST(GitVersions, FetchingMissingObjectsStartsNoProgramOfTheRepository)
{
    // A partial clone fetches the objects it lacks from its remote when a
    // diff needs them; the repository can name the program that serves them.
    const QString root = Sandbox::current().root();
    const QString marker = root + QLatin1String("/upload-pack-ran");
    const QString origin = repoWith(QStringLiteral("origen"), {{QStringLiteral("a.txt"), "uno\n"}});
    ASSERT_TRUE(writeFile(origin + QLatin1String("/a.txt"), "dos\n"));
    git(origin, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("segunda")});
    git(origin, {QStringLiteral("config"), QStringLiteral("uploadpack.allowFilter"), QStringLiteral("true")});
    const QString clone = folder(QStringLiteral("parcial"));
    git(clone, {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--filter=blob:none"),
                QStringLiteral("file://") + origin, QStringLiteral(".")});
    git(clone, {QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"),
                QStringLiteral("touch '%1'; git-upload-pack").arg(marker)});
    const QString first = gitOut(clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")});

    EXPECT_FALSE(Git::isSafeToRun(clone));
    EXPECT_EQ(Git::diff(clone, first), QString());
    EXPECT_FALSE(QFile::exists(marker));

    git(clone, {QStringLiteral("show"), first});
    EXPECT_TRUE(QFile::exists(marker)); // the fixture is live
}

TEST(GitVersions, InheritedRepositoryVariablesNeverRedirectTheRuns)
{
    // The application itself may have been started from inside another
    // repository's git run (a hook, `rebase --exec`), which leaves these set.
    const QString other = repoWith(QStringLiteral("otro"), {{QStringLiteral("o.txt"), "o\n"}});
    const QString repo = repoWith(QStringLiteral("proyecto"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString otherHead = gitOut(other, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    const QByteArray otherIndex = readFile(other + QLatin1String("/.git/index"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "cambiado\n"));
    qputenv("GIT_DIR", QFile::encodeName(other + QLatin1String("/.git")));
    qputenv("GIT_WORK_TREE", QFile::encodeName(other));
    qputenv("GIT_INDEX_FILE", QFile::encodeName(other + QLatin1String("/.git/index")));
    qputenv("GIT_OBJECT_DIRECTORY", QFile::encodeName(other + QLatin1String("/.git/objects")));

    EXPECT_EQ(Git::changedFiles(repo), (QMap<QString, QString>{{QStringLiteral("a.txt"), QStringLiteral("M")}}));
    EXPECT_TRUE(Git::diff(repo).contains(QLatin1String("+cambiado")));
    EXPECT_TRUE(Git::snapshot(repo, QStringLiteral("mía")));
    EXPECT_EQ(Git::log(repo, 1).value(0).subject, QStringLiteral("mía"));
    EXPECT_EQ(Git::iterationCount(repo), 2);

    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY"})
        qunsetenv(name);
    EXPECT_EQ(gitOut(other, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), otherHead);
    EXPECT_EQ(readFile(other + QLatin1String("/.git/index")), otherIndex);
    EXPECT_EQ(gitOut(repo, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("mía"));
}

TEST(GitVersions, FilesOutsideTheProjectAreNeverRecorded)
{
    const QString outside = folder(QStringLiteral("casa"));
    ASSERT_TRUE(writeFile(outside + QLatin1String("/.ssh/id_ed25519"), "secreto\n"));
    const QString repo = outside + QLatin1String("/descargas/proyecto");
    QDir().mkpath(repo);
    git(repo, {QStringLiteral("init"), QStringLiteral("-q")});
    git(repo, {QStringLiteral("config"), QStringLiteral("core.worktree"), QStringLiteral("../../..")});

    EXPECT_TRUE(Git::isRepo(repo));
    EXPECT_TRUE(Git::changedFiles(repo).isEmpty());
    Git::initIfNeeded(repo);
    EXPECT_FALSE(Git::snapshot(repo, QStringLiteral("no")));
    EXPECT_EQ(Git::iterationCount(repo), 0);
    EXPECT_EQ(gitOut(repo, {QStringLiteral("ls-files")}), QString());

    // The fixture is live: git on its own takes the folder above.
    EXPECT_TRUE(
        gitOut(repo, {QStringLiteral("status"), QStringLiteral("--porcelain")}).contains(QLatin1String(".ssh/")));
}

TEST(GitVersions, SubmoduleOpenedAsAProjectKeepsItsVersions)
{
    // An absorbed submodule: a `.git` file, and a git folder inside the
    // enclosing repository whose configuration names the work tree.
    const QString inner = repoWith(QStringLiteral("lib"), {{QStringLiteral("l.txt"), "l\n"}});
    const QString outer = repoWith(QStringLiteral("app"), {{QStringLiteral("a.txt"), "a\n"}});
    git(outer, {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                QStringLiteral("add"), QStringLiteral("-q"), inner, QStringLiteral("lib")});
    const QString sub = outer + QLatin1String("/lib");
    ASSERT_TRUE(QFileInfo(sub + QLatin1String("/.git")).isFile());
    ASSERT_FALSE(gitOut(sub, {QStringLiteral("config"), QStringLiteral("core.worktree")}).isEmpty());

    ASSERT_TRUE(writeFile(sub + QLatin1String("/l.txt"), "cambiado\n"));
    EXPECT_TRUE(Git::isSafeToRun(sub));
    EXPECT_EQ(Git::changedFiles(sub), (QMap<QString, QString>{{QStringLiteral("l.txt"), QStringLiteral("M")}}));
    EXPECT_TRUE(Git::snapshot(sub, QStringLiteral("en el submódulo")));
    EXPECT_EQ(Git::log(sub, 1).value(0).subject, QStringLiteral("en el submódulo"));
}

TEST(GitVersions, WarningsOnTheErrorStreamDoNotSpoilWhatIsRead)
{
    // git warns on its error stream while it lists, for instance about a
    // folder of the project it may not read (a container's data folder).
    const QString fake = Sandbox::current().root() + QLatin1String("/bin/warning-git");
    script(fake, "echo \"warning: could not open directory 'datos/': Permission denied\" >&2\nexec "
                     + QFile::encodeName(realGit()) + " \"$@\"");
    const QString repo = repoWith(QStringLiteral("avisos"), {{QStringLiteral("a.txt"), "a\n"}});
    const ProgramOverride warning(fake);

    EXPECT_TRUE(Git::isSafeToRun(repo));
    EXPECT_TRUE(Git::isRepo(repo));
    EXPECT_FALSE(Git::hasChanges(repo));
    EXPECT_EQ(Git::iterationCount(repo), 1);
    ASSERT_EQ(Git::log(repo, 200).size(), 1);
    EXPECT_EQ(Git::log(repo, 200).value(0).subject, QStringLiteral("primera"));

    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "b\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/nuevo.txt"), "n\n"));
    EXPECT_EQ(Git::changedFiles(repo), (QMap<QString, QString>{{QStringLiteral("a.txt"), QStringLiteral("M")},
                                                               {QStringLiteral("nuevo.txt"), QStringLiteral("A")}}));
    EXPECT_TRUE(Git::snapshot(repo, QStringLiteral("segunda")));
    EXPECT_EQ(Git::iterationCount(repo), 2);
    // What is shown to the user as it is still carries the warning.
    EXPECT_TRUE(Git::run({QStringLiteral("status")}, repo).out.contains(QLatin1String("warning: could not open")));
}

// git writes dates in English; a version's text carries its author date in
// the interface's language instead, with the rest as git gave it.
TEST(GitVersions, AVersionsDateIsInTheInterfacesLanguage)
{
    const QString repo = repoWith(QStringLiteral("fechas"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "b\n"));
    git(repo, {QStringLiteral("-c"), QStringLiteral("user.name=Ana"), QStringLiteral("-c"),
               QStringLiteral("user.email=ana@example.com"), QStringLiteral("commit"), QStringLiteral("-qam"),
               QStringLiteral("cambio"), QStringLiteral("--date=2026-12-19T16:00:02")});
    const QString shown = Git::diff(repo, Git::log(repo, 1).value(0).id);
    const QStringList lines = shown.split(u'\n');
    ASSERT_GE(lines.size(), 4) << shown.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("cambio"));
    EXPECT_EQ(lines.at(1), QString());
    EXPECT_EQ(lines.at(2), QStringLiteral("sábado, 19 de diciembre de 2026 16:00:02"));
    EXPECT_TRUE(shown.contains(QLatin1String("a.txt | 2 +-"))) << shown.toStdString();
}
