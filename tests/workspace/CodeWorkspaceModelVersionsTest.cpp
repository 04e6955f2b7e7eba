// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "GitFixture.h"
#include "settings/Settings.h"
#include "workspace/CodeWorkspaceModel.h"

using namespace GitFixture;

namespace {

// A workspace over a real repository in the sandbox, with its own settings.
class CodeWorkspaceModelVersions : public ::testing::Test
{
protected:
    // Builds a model on root with a fresh Settings object that the fixture keeps. Each call
    // replaces that object but uses the same JSON path. The Settings of the latest call lives
    // until the fixture is destroyed, which is after the test body's local model is gone. Passing
    // ops lets a test swap single git operations; the default runs the real ones.
    std::unique_ptr<CodeWorkspaceModel> over(const QString& root,
                                             CodeWorkspaceModel::GitOps ops = CodeWorkspaceModel::GitOps::real())
    {
        settings = std::make_unique<Settings>(Sandbox::current().root() + QStringLiteral("/cv-settings.json"));
        return std::make_unique<CodeWorkspaceModel>(root, true, true, std::nullopt, *settings, std::move(ops));
    }
    // Git results arrive some time after the call that asked for them, so a test asserts this
    // before it reads commits, marks or diff text. The wait is bounded, so a request that never
    // ends fails the test instead of hanging it.
    static bool settled(const CodeWorkspaceModel& view)
    {
        return waitFor([&] { return !view.gitBusy(); }, 60000);
    }
    std::unique_ptr<Settings> settings;
};

// Keeps the order of commits(), which is newest first, so a test can compare the list with literal
// subjects.
QStringList subjects(const CodeWorkspaceModel& view)
{
    QStringList out;
    for (const Git::Commit& c : view.commits())
        out.append(c.subject);
    return out;
}

} // namespace

TEST_F(CodeWorkspaceModelVersions, WithoutGitOnlyTheNoteShows)
{
    const QString repo = repoWith(QStringLiteral("sin-git"), {{QStringLiteral("a.txt"), "a\n"}});
    // Set up after the repository, because building that needs git itself. The override stays in
    // force until the end of the test, so it covers the model's construction and its first load.
    ProgramOverride none(std::nullopt);
    auto view = over(repo);
    view->appeared();
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->versionsPane(), CodeWorkspaceModel::VersionsPane::noGit);
    // The folder does hold a repository, but without the program the model reports none, and the
    // lists below stay empty instead of keeping partial data.
    EXPECT_FALSE(view->isRepo());
    EXPECT_TRUE(view->commits().isEmpty());
    EXPECT_TRUE(view->branch().isEmpty());
    EXPECT_TRUE(view->changed().isEmpty());
}

TEST_F(CodeWorkspaceModelVersions, ActivatingAPlainFolderLeavesItsFirstVersion)
{
    const QString plain = folder(QStringLiteral("plano"));
    ASSERT_TRUE(writeFile(plain + QStringLiteral("/main.c"), "int main;\n"));
    auto view = over(plain);
    // The pane reads inactive both before and after this load, so a plain folder never passes
    // through the list state just because a request is running.
    view->reloadVersions();
    EXPECT_EQ(view->versionsPane(), CodeWorkspaceModel::VersionsPane::inactive); // until the first result
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->versionsPane(), CodeWorkspaceModel::VersionsPane::inactive);

    // Activation turns the folder into a repository and commits what is already there. That is why
    // the list has one entry straight away, on branch main, without a call to saveVersion().
    view->activateVersions();
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->versionsPane(), CodeWorkspaceModel::VersionsPane::list);
    EXPECT_EQ(subjects(*view), QStringList({QStringLiteral("Inicio de la sesión")}));
    EXPECT_EQ(view->branch(), QStringLiteral("main"));
}

TEST_F(CodeWorkspaceModelVersions, SavingAVersionTakesTheTrimmedNote)
{
    const QString repo = repoWith(QStringLiteral("notas"), {{QStringLiteral("a.txt"), "0\n"}});
    auto view = over(repo);
    // A null note and one of blanks both fall back to the default message. The third case shows
    // that only the ends are trimmed: the inner spaces of the note survive.
    const struct
    {
        QString note;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("Versión guardada a mano")},
        {QStringLiteral(" \t "), QStringLiteral("Versión guardada a mano")},
        {QStringLiteral("  arreglo del menú\t"), QStringLiteral("arreglo del menú")},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Writes 1, 2 and 3 over the initial 0, so each round has a real change. With equal
        // content the save would end in the "no changes" branch tested below.
        ASSERT_TRUE(writeFile(repo + QStringLiteral("/a.txt"), QByteArray::number(++n)));
        view->setVersionNote(c.note);
        // A new spy in each round, connected before the save, so the expected count is 1 and not a
        // running total.
        QSignalSpy saved(view.get(), &CodeWorkspaceModel::versionSaved);
        view->saveVersion();
        ASSERT_TRUE(settled(*view));
        ASSERT_EQ(saved.count(), 1);
        EXPECT_TRUE(saved.first().first().toBool());
        EXPECT_EQ(view->message(), QStringLiteral("Versión guardada"));
        // A successful save uses the note up. Otherwise the next version would silently take the
        // same message.
        EXPECT_TRUE(view->versionNote().isEmpty());
        EXPECT_EQ(view->commits().value(0).subject, c.message);
    }

    // Nothing changed: the note stays for the next try.
    view->setVersionNote(QStringLiteral("nada"));
    view->saveVersion();
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->message(), QStringLiteral("No hay cambios para guardar"));
    EXPECT_EQ(view->versionNote(), QStringLiteral("nada"));
    // The initial commit plus the three from the table; the refused save added none.
    EXPECT_EQ(view->commits().size(), 4);

    // Unsaved edits are written first and go into the version.
    view->open(repo + QStringLiteral("/a.txt"));
    // Changes the editor's text and not the file, so the save has to write it to disk before git
    // can see a change. The note "nada" is still set from the refused attempt and becomes this
    // version's subject.
    view->setText(QStringLiteral("editado\n"));
    view->saveVersion();
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(readFile(repo + QStringLiteral("/a.txt")), QByteArray("editado\n"));
    EXPECT_EQ(view->commits().value(0).subject, QStringLiteral("nada"));
    // Reads the committed blob, not the working file, which shows that the write came before the
    // commit. The expected text has no final line feed because gitOut returns the output without
    // it.
    EXPECT_EQ(gitOut(repo, {QStringLiteral("show"), QStringLiteral("HEAD:a.txt")}), QStringLiteral("editado"));

    // Edits that cannot be written make no version that would leave them out.
    ASSERT_TRUE(writeFile(repo + QStringLiteral("/sub/c.txt"), "c\n"));
    view->open(repo + QStringLiteral("/sub/c.txt"));
    view->setText(QStringLiteral("c2\n"));
    // Removing the parent folder while the file is open with edits makes the write fail, without
    // depending on file permissions.
    ASSERT_TRUE(QDir(repo + QStringLiteral("/sub")).removeRecursively());
    view->saveVersion();
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->message(), QStringLiteral("No se pudo guardar"));
    // Still the four earlier versions plus the one named "nada". The edited text also stays in the
    // editor, so the user can try again or copy it elsewhere.
    EXPECT_EQ(view->commits().size(), 5);
    EXPECT_EQ(view->text(), QStringLiteral("c2\n"));
}

TEST_F(CodeWorkspaceModelVersions, ChangesVersionsAndMarks)
{
    const QString repo = repoWith(QStringLiteral("cambios"), {{QStringLiteral("a.txt"), "uno\n"}});
    auto view = over(repo);
    // Selecting starts the load and returns at once. Until the result arrives the placeholder
    // stands in, so the text of an earlier selection is not shown under the new one.
    view->select(CodeWorkspaceModel::Showing::changes());
    EXPECT_EQ(view->diffText(), QStringLiteral("Cargando…"));
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::changes());
    EXPECT_EQ(view->diffText(), QStringLiteral("No hay cambios desde la última versión."));

    ASSERT_TRUE(writeFile(repo + QStringLiteral("/a.txt"), "dos\n"));
    ASSERT_TRUE(writeFile(repo + QStringLiteral("/b.txt"), "nuevo\n"));
    view->autoRefresh(); // the folder changed while the changes are shown
    ASSERT_TRUE(settled(*view));
    // b.txt was never added to git, yet it appears in the diff and gets the mark A, so untracked
    // files count as changes here.
    EXPECT_TRUE(view->diffText().contains(QLatin1String("+dos")));
    EXPECT_TRUE(view->diffText().contains(QLatin1String("b.txt")));
    const QMap<QString, QString> marks{{QStringLiteral("a.txt"), QStringLiteral("M")},
                                       {QStringLiteral("b.txt"), QStringLiteral("A")}};
    EXPECT_EQ(view->changed(), marks);

    // Takes a copy, so the id stays valid whatever later loads do to the model's list.
    const Git::Commit first = view->commits().value(0);
    view->select(CodeWorkspaceModel::Showing::commit(first.id));
    ASSERT_TRUE(settled(*view));
    // The text of a version begins with its subject line, followed by the patch. The header title
    // shows the same subject.
    EXPECT_TRUE(view->diffText().startsWith(QLatin1String("primera\n")));
    EXPECT_EQ(view->headerTitle(), QStringLiteral("primera"));

    view->select(std::nullopt); // an emptied selection shows the file
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
}

TEST_F(CodeWorkspaceModelVersions, OnlyTheNewestRequestOfEachKindIsApplied)
{
    const QString repo = repoWith(QStringLiteral("orden"), {{QStringLiteral("a.txt"), "1\n"}});
    ASSERT_TRUE(writeFile(repo + QStringLiteral("/a.txt"), "2\n"));
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("segunda")});
    // The first diff asked for comes back last.
    auto calls = std::make_shared<std::atomic<int>>(0);
    CodeWorkspaceModel::GitOps ops = CodeWorkspaceModel::GitOps::real();
    // The real operation is copied out first, since the next statement overwrites ops.diff and the
    // wrapper still has to call it.
    const auto diff = ops.diff;
    ops.diff = [calls, diff](const QString& root, const std::optional<QString>& commit,
                             const std::optional<QString>& path) {
        // fetch_add returns the value before the increment, so only the first call sees 0 and
        // sleeps. The second call overtakes it and finishes first.
        if (calls->fetch_add(1) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return diff(root, commit, path);
    };
    auto view = over(repo, ops);
    view->reloadVersions();
    ASSERT_TRUE(settled(*view));
    ASSERT_EQ(subjects(*view), QStringList({QStringLiteral("segunda"), QStringLiteral("primera")}));

    // Connected after the first reload and before both selections, so it counts just the diffs
    // requested below.
    QSignalSpy applied(view.get(), &CodeWorkspaceModel::diffLoaded);
    // Index 1 is the older commit "primera", and its diff is the delayed one. If its late result
    // were applied, the text would start with "primera" instead of "segunda".
    view->select(CodeWorkspaceModel::Showing::commit(view->commits().at(1).id));
    view->select(CodeWorkspaceModel::Showing::commit(view->commits().at(0).id));
    // A list reload started between them is not thrown away by the diff.
    view->reloadVersions();
    ASSERT_TRUE(settled(*view));
    // The outdated result is dropped without a signal, so listeners hear of one diff although two
    // were requested.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(view->diffText().startsWith(QLatin1String("segunda\n")));
    EXPECT_EQ(view->commits().size(), 2);
    // Two list reloads and two diffs were started, so the counter has moved at least four times.
    // The bound is a minimum, which leaves room for further internal requests.
    EXPECT_GE(view->gitGeneration(), 4);
}

TEST_F(CodeWorkspaceModelVersions, TheHistoryFilterLimitsListAndDiffs)
{
    const QString repo =
        repoWith(QStringLiteral("historia"), {{QStringLiteral("a.txt"), "a\n"}, {QStringLiteral("b.txt"), "b\n"}});
    ASSERT_TRUE(writeFile(repo + QStringLiteral("/b.txt"), "b2\n"));
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("solo b")});
    ASSERT_TRUE(writeFile(repo + QStringLiteral("/nuevo.txt"), "n\n"));
    auto view = over(repo);
    view->setSide(CodeWorkspaceModel::Side::files);
    // Sets up a state that showHistory() has to leave: the files side, with the changes in the
    // main area.
    view->select(CodeWorkspaceModel::Showing::changes());

    view->showHistory(repo + QStringLiteral("/a.txt"));
    // The absolute path is stored relative to the root, the form in which git names files.
    EXPECT_EQ(view->historyFilter(), QStringLiteral("a.txt"));
    EXPECT_EQ(view->side(), CodeWorkspaceModel::Side::versions);
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(subjects(*view), QStringList({QStringLiteral("primera")}));
    view->select(CodeWorkspaceModel::Showing::changes());
    ASSERT_TRUE(settled(*view));
    // nuevo.txt is untracked and would show up in an unfiltered diff. The empty result proves that
    // the filter also limits the changes, not just the list.
    EXPECT_EQ(view->diffText(), QStringLiteral("No hay cambios desde la última versión."));

    view->showHistory(repo + QStringLiteral("/nuevo.txt")); // no version touched it
    ASSERT_TRUE(settled(*view));
    EXPECT_TRUE(view->commits().isEmpty());
    // An empty history is still a list. The inactive pane is for folders that have no repository.
    EXPECT_EQ(view->versionsPane(), CodeWorkspaceModel::VersionsPane::list);

    view->select(CodeWorkspaceModel::Showing::changes());
    // Dropping the filter leaves the changes view as well, because the diff shown there was made
    // for the filtered file.
    view->clearHistoryFilter();
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
    ASSERT_TRUE(settled(*view));
    EXPECT_FALSE(view->historyFilter());
    EXPECT_EQ(view->commits().size(), 2);
}

TEST_F(CodeWorkspaceModelVersions, NoBranchWithoutOne)
{
    const QString empty = folder(QStringLiteral("vacio"));
    // After init, HEAD names main but the branch has no commit yet. The model reports a repository
    // with no versions and no branch name.
    git(empty, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    auto view = over(empty);
    view->reloadVersions();
    ASSERT_TRUE(settled(*view));
    EXPECT_TRUE(view->isRepo());
    EXPECT_TRUE(view->commits().isEmpty());
    EXPECT_TRUE(view->branch().isEmpty());

    const QString repo = repoWith(QStringLiteral("suelta"), {{QStringLiteral("a.txt"), "a\n"}});
    // A detached HEAD points straight at a commit. The history can still be read, but there is no
    // branch to name.
    git(repo, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    auto detached = over(repo);
    detached->reloadVersions();
    ASSERT_TRUE(settled(*detached));
    EXPECT_EQ(detached->commits().size(), 1);
    EXPECT_TRUE(detached->branch().isEmpty());
}

TEST_F(CodeWorkspaceModelVersions, ComparingTwoFiles)
{
    const QString dir = folder(QStringLiteral("comparar"));
    // Uses EXPECT_TRUE because the ASSERT macros return without a value, which a lambda that
    // returns QString does not allow.
    auto put = [&](const char* name, const QByteArray& data) -> QString {
        EXPECT_TRUE(writeFile(dir + QLatin1Char('/') + QLatin1String(name), data));
        return dir + QLatin1Char('/') + QLatin1String(name);
    };
    const QString a = put("a.txt", "uno\ndos\n"), same = put("b.txt", "uno\ndos\n"),
                  other = put("c.txt", "uno\ntres\n");
    auto view = over(dir);

    view->setCompareLeft(a);
    view->compare(a, same);
    // compare() clears the remembered left side, and its result can be read at once: unlike the
    // git requests, it needs no waiting.
    EXPECT_FALSE(view->compareLeft());
    EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::compare());
    EXPECT_EQ(view->compareTitle(), QStringLiteral("a.txt = b.txt · idénticos"));
    EXPECT_EQ(view->headerTitle(), view->compareTitle());

    view->compare(a, other);
    EXPECT_EQ(view->compareTitle(), QStringLiteral("a.txt ↔ c.txt"));
    EXPECT_FALSE(view->compareRows().isEmpty());
    // A copy of the last good comparison, against which each refusal below is checked.
    const QList<DiffRow> rows = view->compareRows();

    // Refusals keep what the main area shows.
    const QString justUnder = put("d.txt", QByteArray(1'999'999, 'x'));
    const QString atLimit = put("e.txt", QByteArray(2'000'000, 'x'));
    // These bytes are not valid UTF-8: 0xf1 opens a multi-byte sequence, but 0xf3 cannot continue
    // one. The file therefore does not count as text.
    const QString latin1 = put("f.txt", "ca\xf1\xf3n");
    for (const QString& bad : QStringList{atLimit, latin1, dir + QStringLiteral("/falta.txt"), dir}) {
        view->setCompareLeft(a);
        // Leaves the compare view first, so a refusal that switched back to it would be noticed.
        view->showFile();
        view->compare(a, bad);
        EXPECT_EQ(view->message(), QStringLiteral("Solo se pueden comparar archivos de texto")) << bad.toStdString();
        EXPECT_FALSE(view->compareLeft());
        EXPECT_EQ(view->showing(), CodeWorkspaceModel::Showing::file());
        EXPECT_EQ(view->compareRows(), rows);
        EXPECT_EQ(view->compareTitle(), QStringLiteral("a.txt ↔ c.txt"));
    }
    view->compare(justUnder, justUnder);
    EXPECT_EQ(view->compareTitle(), QStringLiteral("d.txt = d.txt · idénticos"));

    // Too many lines for the engine: its single explanatory row.
    QByteArray many;
    // 20001 line feeds make 20002 pieces, above the engine's limit of 20000 lines, while the file
    // stays far below the size limit.
    for (int i = 0; i < 20001; ++i)
        many += "l\n";
    const QString big = put("g.txt", many);
    view->compare(big, big);
    ASSERT_EQ(view->compareRows().size(), 1);
    EXPECT_EQ(view->compareRows().first().kind, DiffRow::Kind::info);
    // The file is compared with itself, yet the title does not claim identity, because the engine
    // gave up before comparing any line.
    EXPECT_EQ(view->compareTitle(), QStringLiteral("g.txt ↔ g.txt"));
}
