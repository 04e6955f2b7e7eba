// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "GitFixture.h"
#include "workspace/Git.h"

using namespace GitFixture;

namespace {

const QStringList expectedHardening = {
    QStringLiteral("--no-optional-locks"),
    QStringLiteral("--no-pager"),
    QStringLiteral("-c"),
    QStringLiteral("core.fsmonitor=false"),
    QStringLiteral("-c"),
    QStringLiteral("core.hooksPath=/dev/null"),
    QStringLiteral("-c"),
    QStringLiteral("core.pager=cat"),
    QStringLiteral("-c"),
    QStringLiteral("core.editor=true"),
    QStringLiteral("-c"),
    QStringLiteral("core.askPass="),
    QStringLiteral("-c"),
    QStringLiteral("credential.helper="),
    QStringLiteral("-c"),
    QStringLiteral("diff.external="),
    QStringLiteral("-c"),
    QStringLiteral("protocol.ext.allow=never"),
    QStringLiteral("-c"),
    QStringLiteral("core.sshCommand=false"),
    QStringLiteral("-c"),
    QStringLiteral("gc.auto=0"),
    QStringLiteral("-c"),
    QStringLiteral("maintenance.auto=false"),
    QStringLiteral("-c"),
    QStringLiteral("log.showSignature=false"),
};

const QStringList expectedIdentity = {
    QStringLiteral("-c"), QStringLiteral("user.name=Quorvantel AI"),
    QStringLiteral("-c"), QStringLiteral("user.email=versiones@quorvantel.local"),
    QStringLiteral("-c"), QStringLiteral("commit.gpgsign=false"),
};

void setConfig(const QString& repo, const QString& key, const QString& value,
               const QString& scope = QStringLiteral("--local"))
{
    git(repo, {QStringLiteral("config"), scope, key, value});
}

} // namespace

TEST(GitRunner, TakesTheFirstExecutableCandidate)
{
    const QString dir = folder(QStringLiteral("candidates"));
    const QString a = dir + QLatin1String("/a/git"), b = dir + QLatin1String("/b/git"),
                  plain = dir + QLatin1String("/plain/git");
    script(a, "exit 0");
    script(b, "exit 0");
    ASSERT_TRUE(writeFile(plain, "not a program"));
    const QString missing = dir + QLatin1String("/missing/git");

    EXPECT_EQ(Git::findExecutable({a, b}), a);
    EXPECT_EQ(Git::findExecutable({missing, b}), b);
    EXPECT_EQ(Git::findExecutable({plain, b}), b);
    EXPECT_EQ(Git::findExecutable({dir + QLatin1String("/a"), b}), b); // a folder is no program
    EXPECT_EQ(Git::findExecutable({missing, plain}), std::nullopt);

    EXPECT_EQ(Git::candidatePaths(),
              QStringList({QStringLiteral("/usr/local/bin/git"), QStringLiteral("/usr/bin/git")}));
    // This machine has git only at /usr/bin/git.
    EXPECT_EQ(Git::executable(), Git::findExecutable(Git::candidatePaths()));
    EXPECT_TRUE(Git::executable().has_value());
}

TEST(GitRunner, WithoutGitEveryOperationGivesItsFailureValue)
{
    const QString repo = repoWith(QStringLiteral("nogit"), {{QStringLiteral("a.txt"), "a\n"}});
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "changed\n"));
    const QString fresh = folder(QStringLiteral("fresh"));
    std::optional<ProgramOverride> noGit(std::in_place, std::nullopt);

    EXPECT_EQ(Git::run({QStringLiteral("status")}, repo), Git::RunResult{});
    EXPECT_EQ(Git::run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo), Git::RunResult{});
    EXPECT_FALSE(Git::hasChanges(repo));
    EXPECT_TRUE(Git::changedFiles(repo).isEmpty());
    EXPECT_FALSE(Git::snapshot(repo, QStringLiteral("x")));
    EXPECT_TRUE(Git::log(repo, 200).isEmpty());
    EXPECT_EQ(Git::diff(repo), QString());
    EXPECT_EQ(Git::iterationCount(repo), 0);
    EXPECT_TRUE(Git::isRepo(repo)); // the `.git` entry alone answers
    Git::initIfNeeded(fresh);
    EXPECT_FALSE(QFile::exists(fresh + QLatin1String("/.git")));
    EXPECT_FALSE(QFile::exists(fresh + QLatin1String("/.gitignore")));
    noGit.reset();
    EXPECT_EQ(gitOut(repo, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("1"));
}

TEST(GitRunner, CommandLineEnvironmentAndStandardInput)
{
    const QString repo = repoWith(QStringLiteral("cmdline"), {{QStringLiteral("a.txt"), "a\n"}});
    Recorder rec;

    const Git::RunResult r = Git::run({QStringLiteral("status"), QStringLiteral("--porcelain")}, repo);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, QString());

    const QList<Invocation> status = rec.of(QStringLiteral("status"));
    ASSERT_EQ(status.size(), 1);
    const QStringList expectedArgs =
        expectedHardening + expectedIdentity + QStringList({QStringLiteral("status"), QStringLiteral("--porcelain")});
    EXPECT_EQ(status[0].args, expectedArgs);
    EXPECT_EQ(status[0].env, QStringList({QStringLiteral("0"), QStringLiteral("C.UTF-8"), QStringLiteral("0"),
                                          QStringLiteral("1"), QString()}));
    EXPECT_EQ(status[0].stdinTarget, QStringLiteral("/dev/null"));
    EXPECT_TRUE(status[0].ownGroup);

    // The configuration listing carries the identity options only.
    const QList<Invocation> listing = rec.of(QStringLiteral("config"));
    ASSERT_EQ(listing.size(), 1);
    EXPECT_EQ(listing[0].args.mid(0, 6), expectedIdentity);
    EXPECT_EQ(listing[0].args.value(6), QStringLiteral("config"));

    // A caller's variables reach git and replace fixed ones of the same name.
    rec.clear();
    const QString index = Sandbox::current().root() + QLatin1String("/other-index");
    EXPECT_TRUE(Git::run({QStringLiteral("status")}, repo,
                         {{QStringLiteral("GIT_INDEX_FILE"), index}, {QStringLiteral("LC_ALL"), QStringLiteral("C")}})
                    .ok);
    const QList<Invocation> withEnv = rec.of(QStringLiteral("status"));
    ASSERT_EQ(withEnv.size(), 1);
    EXPECT_EQ(withEnv[0].env.value(1), QStringLiteral("C"));
    EXPECT_EQ(withEnv[0].env.value(4), index);
}

TEST(GitRunner, FailuresKeepGitsOwnText)
{
    const QString repo = repoWith(QStringLiteral("fail"), {{QStringLiteral("a.txt"), "a\n"}});
    const Git::RunResult r = Git::run({QStringLiteral("show"), QStringLiteral("no-such-revision")}, repo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.out.contains(QLatin1String("no-such-revision"))) << r.out.toStdString();
    // A folder that does not exist starts nothing.
    const Git::RunResult missing =
        Git::run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo + QLatin1String("/missing"));
    EXPECT_EQ(missing, Git::RunResult{});
}

TEST(GitRunner, TimeOutStopsTheWholeRunAndKeepsThePartialOutput)
{
    const QString marker = Sandbox::current().root() + QLatin1String("/late-child");
    const QString fake = Sandbox::current().root() + QLatin1String("/bin/slow-git");
    // A child of git that would outlive it unless its whole group is killed.
    script(fake, QByteArray("echo partial\n(sleep 2; touch '") + QFile::encodeName(marker) + "') &\nsleep 30");
    const ProgramOverride slow(fake);

    const QString dir = folder(QStringLiteral("slow"));
    const Git::RunResult r = Git::run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, dir, {}, 0.5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, QStringLiteral("partial\n"));
    ::sleep(3);
    EXPECT_FALSE(QFile::exists(marker));
}

// ---- The gate ----------------------------------------------------------------

struct GateCase
{
    const char* name;
    std::function<void(const QString& repo)> setup;
    bool safe;
};

void PrintTo(const GateCase& c, std::ostream* os)
{
    *os << c.name;
}

class GitGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(GitGate, Verdict)
{
    const QString repo = repoWith(QStringLiteral("gate"), {{QStringLiteral("a.txt"), "a\n"}});
    GetParam().setup(repo);
    EXPECT_EQ(Git::isSafeToRun(repo), GetParam().safe);
    EXPECT_EQ(Git::iterationCount(repo), GetParam().safe ? 1 : 0);
    // The exempt commands run in any case.
    EXPECT_TRUE(Git::run({QStringLiteral("rev-parse"), QStringLiteral("--git-dir")}, repo).ok);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, GitGate,
    ::testing::Values(
        GateCase{"Plain", [](const QString&) {}, true},
        GateCase{"FilterClean",
                 [](const QString& r) { setConfig(r, QStringLiteral("filter.evil.clean"), QStringLiteral("cat")); },
                 false},
        GateCase{"FilterNameInCapitals",
                 [](const QString& r) { setConfig(r, QStringLiteral("filter.EVIL.smudge"), QStringLiteral("cat")); },
                 false},
        GateCase{"FilterProcess",
                 [](const QString& r) { setConfig(r, QStringLiteral("filter.x.process"), QStringLiteral("cat")); },
                 false},
        GateCase{"MergeDriver",
                 [](const QString& r) { setConfig(r, QStringLiteral("merge.mine.driver"), QStringLiteral("true")); },
                 false},
        GateCase{
            "DiffTextconv",
            [](const QString& r) { setConfig(r, QStringLiteral("diff.anything.textconv"), QStringLiteral("cat")); },
            false},
        GateCase{"DiffCommand",
                 [](const QString& r) { setConfig(r, QStringLiteral("diff.pdf.command"), QStringLiteral("cat")); },
                 false},
        // Programs that no command-line option can switch off: hooks named in
        // the configuration (git 2.54 and later), and what fetching the
        // objects a partial clone lacks starts.
        GateCase{"ConfiguredHook",
                 [](const QString& r) { setConfig(r, QStringLiteral("hook.Lint.command"), QStringLiteral("true")); },
                 false},
        GateCase{
            "UploadPackOfARemote",
            [](const QString& r) { setConfig(r, QStringLiteral("remote.origin.uploadpack"), QStringLiteral("true")); },
            false},
        GateCase{"GitProxy",
                 [](const QString& r) { setConfig(r, QStringLiteral("core.gitProxy"), QStringLiteral("true")); },
                 false},
        GateCase{
            "AlternateRefsCommand",
            [](const QString& r) { setConfig(r, QStringLiteral("core.alternateRefsCommand"), QStringLiteral("true")); },
            false},
        GateCase{"OverriddenOnTheCommandLine",
                 [](const QString& r) {
                     setConfig(r, QStringLiteral("diff.external"), QStringLiteral("/bin/false"));
                     setConfig(r, QStringLiteral("core.pager"), QStringLiteral("less"));
                     setConfig(r, QStringLiteral("core.sshCommand"), QStringLiteral("ssh -v"));
                     setConfig(r, QStringLiteral("core.fsmonitor"), QStringLiteral("/bin/true"));
                     setConfig(r, QStringLiteral("filter.lfs.required"), QStringLiteral("true"));
                 },
                 true},
        GateCase{"OrdinaryRemoteOfAPartialClone",
                 [](const QString& r) {
                     setConfig(r, QStringLiteral("remote.origin.url"), QStringLiteral("https://example.invalid/x.git"));
                     setConfig(r, QStringLiteral("remote.origin.promisor"), QStringLiteral("true"));
                     setConfig(r, QStringLiteral("remote.origin.partialclonefilter"), QStringLiteral("blob:none"));
                     setConfig(r, QStringLiteral("hook.lint.event"), QStringLiteral("pre-commit"));
                 },
                 true},
        // A work tree elsewhere would record files outside the project.
        GateCase{"WorkTreeElsewhere",
                 [](const QString& r) {
                     QDir().mkpath(r + QLatin1String("/../fuera"));
                     setConfig(r, QStringLiteral("core.worktree"), r + QLatin1String("/../fuera"));
                 },
                 false},
        GateCase{"WorkTreeAboveTheProject",
                 [](const QString& r) { setConfig(r, QStringLiteral("core.worktree"), QStringLiteral("../..")); },
                 false},
        GateCase{"WorkTreeOfAnotherRepositoryAbove",
                 [](const QString& r) {
                     git(r + QLatin1String("/.."), {QStringLiteral("init"), QStringLiteral("-q")});
                     setConfig(r, QStringLiteral("core.worktree"), QStringLiteral("../.."));
                 },
                 false},
        GateCase{"WorkTreeNamedAsTheProjectItself",
                 [](const QString& r) { setConfig(r, QStringLiteral("core.worktree"), QStringLiteral("..")); }, true},
        GateCase{"DriverInAnIncludedFile",
                 [](const QString& r) {
                     ASSERT_TRUE(writeFile(r + QLatin1String("/../extra.cfg"), "[filter \"x\"]\n\tclean = cat\n"));
                     setConfig(r, QStringLiteral("include.path"), QStringLiteral("../../extra.cfg"));
                 },
                 false},
        GateCase{"DriverInTheWorktreeFile",
                 [](const QString& r) {
                     setConfig(r, QStringLiteral("core.repositoryformatversion"), QStringLiteral("1"));
                     setConfig(r, QStringLiteral("extensions.worktreeConfig"), QStringLiteral("true"));
                     setConfig(r, QStringLiteral("diff.x.textconv"), QStringLiteral("cat"),
                               QStringLiteral("--worktree"));
                 },
                 false},
        GateCase{"DriverOnlyInTheUsersGlobalFile",
                 [](const QString& r) {
                     setConfig(r, QStringLiteral("filter.lfs.clean"), QStringLiteral("git-lfs clean -- %f"),
                               QStringLiteral("--global"));
                 },
                 true}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST(GitGate, RefusedRepositoryRunsNoFilterAndEveryOperationFailsQuietly)
{
    const QString marker = Sandbox::current().root() + QLatin1String("/filter-ran");
    const QString repo = repoWith(QStringLiteral("refused"), {{QStringLiteral("a.txt"), "a\n"},
                                                              {QStringLiteral(".gitattributes"), "* filter=evil\n"}});
    const QString head = gitOut(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    const QString cmd = QStringLiteral("touch '%1'; cat").arg(marker);
    setConfig(repo, QStringLiteral("filter.evil.clean"), cmd);
    setConfig(repo, QStringLiteral("filter.evil.smudge"), cmd);
    ASSERT_TRUE(writeFile(repo + QLatin1String("/a.txt"), "changed\n"));
    ASSERT_TRUE(writeFile(repo + QLatin1String("/new.txt"), "new\n"));

    EXPECT_FALSE(Git::isSafeToRun(repo));
    EXPECT_TRUE(Git::changedFiles(repo).isEmpty());
    EXPECT_FALSE(Git::hasChanges(repo));
    EXPECT_EQ(Git::diff(repo), QString());
    EXPECT_EQ(Git::diff(repo, head), QString());
    EXPECT_FALSE(Git::snapshot(repo, QStringLiteral("no")));
    EXPECT_TRUE(Git::log(repo, 200).isEmpty());
    EXPECT_EQ(Git::iterationCount(repo), 0);
    EXPECT_TRUE(Git::isRepo(repo));
    EXPECT_EQ(Git::run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo).out.trimmed(), head);
    EXPECT_TRUE(Git::run({QStringLiteral("init"), QStringLiteral("-q")}, repo).ok);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(gitOut(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), head);

    // The fixture is live: git on its own runs the filter.
    git(repo, {QStringLiteral("add"), QStringLiteral("-A")});
    EXPECT_TRUE(QFile::exists(marker));
}

struct GainCase
{
    const char* name;
    // Prepares the repository; returns the folder the operations run in.
    std::function<QString(const QString& repo)> prepare;
    // Brings in a driver without going through the folder's own `.git/config`
    // where the case is about that.
    std::function<void(const QString& repo)> gain;
};

void PrintTo(const GainCase& c, std::ostream* os)
{
    *os << c.name;
}

class GitGateAfterSafeVerdict : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(GitGateAfterSafeVerdict, RefusesOnTheNextRun)
{
    const QString repo = repoWith(QStringLiteral("gain"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString dir = GetParam().prepare(repo);
    EXPECT_TRUE(Git::isSafeToRun(dir));
    EXPECT_EQ(Git::iterationCount(dir), 1);
    EXPECT_EQ(Git::iterationCount(dir), 1); // answered from the cache
    GetParam().gain(repo);
    EXPECT_EQ(Git::iterationCount(dir), 0);
    EXPECT_FALSE(Git::isSafeToRun(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GitGateAfterSafeVerdict,
    ::testing::Values(
        GainCase{"InTheOwnConfiguration", [](const QString& r) -> QString { return r; },
                 [](const QString& r) { setConfig(r, QStringLiteral("filter.evil.clean"), QStringLiteral("cat")); }},
        GainCase{"InAnIncludedFile",
                 [](const QString& r) -> QString {
                     EXPECT_TRUE(writeFile(r + QLatin1String("/../inc.cfg"), "[core]\n\tautocrlf = false\n"));
                     setConfig(r, QStringLiteral("include.path"), QStringLiteral("../../inc.cfg"));
                     return r;
                 },
                 [](const QString& r) {
                     EXPECT_TRUE(writeFile(r + QLatin1String("/../inc.cfg"), "[filter \"evil\"]\n\tclean = cat\n"));
                 }},
        GainCase{"InAConditionallyIncludedFileThatAppears",
                 [](const QString& r) -> QString {
                     setConfig(r, QStringLiteral("includeIf.gitdir:") + r + QLatin1String("/.git.path"),
                               r + QLatin1String("/../cond.cfg"));
                     return r;
                 },
                 [](const QString& r) {
                     EXPECT_TRUE(writeFile(r + QLatin1String("/../cond.cfg"), "[merge \"x\"]\n\tdriver = true\n"));
                 }},
        GainCase{"ForASubfolderWithoutItsOwnGitEntry",
                 [](const QString& r) -> QString {
                     QDir().mkpath(r + QLatin1String("/sub"));
                     return r + QLatin1String("/sub");
                 },
                 [](const QString& r) { setConfig(r, QStringLiteral("filter.evil.clean"), QStringLiteral("cat")); }},
        GainCase{"ForALinkedWorktree",
                 [](const QString& r) -> QString {
                     const QString wt = r + QLatin1String("/../linked");
                     git(r, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), wt});
                     return wt;
                 },
                 [](const QString& r) { setConfig(r, QStringLiteral("diff.x.textconv"), QStringLiteral("cat")); }}),
    [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST(GitGate, ConfigurationGitCannotReadIsRefused)
{
    const QString repo = repoWith(QStringLiteral("broken"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString config = repo + QLatin1String("/.git/config");
    ASSERT_TRUE(writeFile(config, readFile(config) + "[filter \"x\"\n\tclean = cat\n"));
    EXPECT_FALSE(Git::isSafeToRun(repo));
    EXPECT_TRUE(Git::changedFiles(repo).isEmpty());
    // A plain folder in no repository has nothing to refuse.
    EXPECT_TRUE(Git::isSafeToRun(folder(QStringLiteral("suelta"))));
}

TEST(GitGate, ListsTheConfigurationOnlyWhenItChanged)
{
    const QString repo = repoWith(QStringLiteral("cache"), {{QStringLiteral("a.txt"), "a\n"}});
    Recorder rec;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Git::iterationCount(repo), 1);
    EXPECT_EQ(rec.of(QStringLiteral("config")).size(), 1);

    setConfig(repo, QStringLiteral("core.autocrlf"), QStringLiteral("false"));
    rec.clear();
    EXPECT_EQ(Git::iterationCount(repo), 1);
    EXPECT_EQ(Git::iterationCount(repo), 1);
    EXPECT_EQ(rec.of(QStringLiteral("config")).size(), 1);

    // With an include directive, every gated run lists again.
    ASSERT_TRUE(writeFile(repo + QLatin1String("/../empty.cfg"), ""));
    setConfig(repo, QStringLiteral("include.path"), QStringLiteral("../../empty.cfg"));
    rec.clear();
    EXPECT_EQ(Git::iterationCount(repo), 1);
    EXPECT_EQ(Git::iterationCount(repo), 1);
    EXPECT_EQ(rec.of(QStringLiteral("config")).size(), 2);
}

TEST(GitGate, SafeToCallFromManyThreadsAtOnce)
{
    const QString safe = repoWith(QStringLiteral("shared-safe"), {{QStringLiteral("a.txt"), "a\n"}});
    const QString refused = repoWith(QStringLiteral("shared-refused"), {{QStringLiteral("a.txt"), "a\n"}});
    setConfig(refused, QStringLiteral("filter.evil.clean"), QStringLiteral("cat"));
    constexpr int threads = 6, rounds = 3;
    std::vector<QString> own;
    for (int t = 0; t < threads; ++t)
        own.push_back(repoWith(QStringLiteral("own-%1").arg(t), {{QStringLiteral("a.txt"), "a\n"}}));

    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                if (!Git::isSafeToRun(safe) || Git::isSafeToRun(refused) || Git::iterationCount(refused) != 0)
                    ++wrong[t];
                writeFile(own[t] + QLatin1String("/a.txt"), QByteArray::number(i));
                if (!Git::snapshot(own[t], QStringLiteral("Iteración %1").arg(Git::iterationCount(own[t]))))
                    ++wrong[t];
            }
        });
    }
    for (auto& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(wrong[t], 0) << t;
        EXPECT_EQ(Git::iterationCount(own[t]), 1 + rounds);
        EXPECT_EQ(Git::log(own[t], 1).value(0).subject, QStringLiteral("Iteración %1").arg(rounds));
    }
}
