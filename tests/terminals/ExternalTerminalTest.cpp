// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include "Sandbox.h"
#include "base/Pools.h"
#include "settings/Settings.h"
#include "terminals/ExternalTerminal.h"

namespace {

// One start of a fake terminal, as it wrote it down.
struct Invocation
{
    // The script's `$0`, which the tests compare with the path that add() returned.
    QString program;
    QString cwd;
    QStringList args;
    // Filled by whatever `tail` prints under a prefix other than `program=`, `cwd=` or `arg=`.
    QStringList extra; // other lines the fake wrote
};

// A folder of fake terminal applications: shell scripts that append their
// argument vector, their working folder and what `tail` prints to one log,
// then run `finish`.
class FakeTerminals
{
public:
    // Narrows the search to one sandbox folder, so terminals installed on the machine play no
    // part. The folder and the log belong to the sandbox and not to the object: a test that builds
    // several of these in a loop has to clear the leftovers itself.
    FakeTerminals()
    {
        QDir().mkpath(bin());
        ExternalTerminal::setSearchPath(bin());
    }
    // The search path and the starter are static settings of ExternalTerminal and would otherwise
    // outlive the test that set them.
    ~FakeTerminals()
    {
        ExternalTerminal::setSearchPath(std::nullopt);
        ExternalTerminal::setStarter({});
    }

    QString root() const { return Sandbox::current().root(); }
    QString bin() const { return root() + QStringLiteral("/bin"); }
    QString log() const { return root() + QStringLiteral("/terminal.log"); }

    // Writes an executable script and returns its path. `tail` runs inside the recorded block, so
    // its output lands between the arguments and the `end` line. `finish` runs after the block is
    // in the log and decides the exit status, so even a fake that fails has been recorded. An
    // empty `folder` means bin(), where the search looks; another folder keeps the fake out of
    // there.
    QString add(const QString& name, const QByteArray& finish = "exit 0", const QByteArray& tail = {},
                const QString& folder = {})
    {
        const QString path = (folder.isEmpty() ? bin() : folder) + u'/' + name;
        const QByteArray logPath = QFile::encodeName(log());
        // Each run collects its block in a file of its own, named after the shell's process id
        // (`$$`), and then appends it to the log with one cat. That keeps the lines of one run
        // together if two overlap. The log path stands in single quotes, so it must not contain
        // one.
        QByteArray script = "#!/bin/sh\n"
                            "{\n"
                            "  printf 'program=%s\\n' \"$0\"\n"
                            "  printf 'cwd=%s\\n' \"$(pwd)\"\n"
                            "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                            + tail
                            + "  printf 'end\\n'\n"
                              "} > '"
                            + logPath
                            + ".'$$\n"
                              "cat '"
                            + logPath + ".'$$ >> '" + logPath
                            + "'\n"
                              "rm -f '"
                            + logPath + ".'$$\n" + finish + "\n";
        EXPECT_TRUE(writeFile(path, script));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        return path;
    }

    // Returns the runs in the order they were logged. `program=` starts a record and the lines
    // after it go to the last record, with the prefix cut off by length: `cwd=/x` gives `/x`. An
    // empty argument is kept, as its line still reads `arg=`, but an argument with a line break
    // would be split and its rest would land in `extra`.
    std::vector<Invocation> invocations() const
    {
        std::vector<Invocation> out;
        const QStringList lines = QString::fromUtf8(readFile(log())).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("program="))) {
                out.push_back({line.mid(8), {}, {}, {}});
            } else if (out.empty() || line == QLatin1String("end")) {
                // Lines ahead of the first `program=` have no record to join, and calling back()
                // on the empty vector would be undefined.
                continue;
            } else if (line.startsWith(QLatin1String("cwd="))) {
                out.back().cwd = line.mid(4);
            } else if (line.startsWith(QLatin1String("arg="))) {
                out.back().args.append(line.mid(4));
            } else {
                out.back().extra.append(line);
            }
        }
        return out;
    }

    // Opens `target` and waits until the watch of the start is over.
    void open(const QString& target) const
    {
        ExternalTerminal::open(target);
        // Draining the pool makes a fallback start part of this call, so the tests can count runs
        // right after it.
        Pools::children().waitForDone();
    }
};

// Checks only that the value was stored. Several tests pass a missing or unusable path on purpose.
void choose(const QString& path)
{
    EXPECT_TRUE(Settings::shared().setText(SettingKey::externalTerminalPath, path));
}

QString makeFolder(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

// The result serves as a target to open, not as a terminal. The fakes only log their arguments, so
// its body does not run.
QString makeScript(const QString& path)
{
    EXPECT_TRUE(writeFile(path, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// Polls every 20 ms. Existence is tested before the deadline, so a file that is already there
// succeeds even with `ms` at 0.
bool waitForFile(const QString& path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

// Each known terminal gets the folder and the script its own way, as
// separate arguments with no shell in between: quotes and $(...) in a
// folder's name reach it unchanged and run nothing.
TEST(ExternalTerminal, ArgumentVectorsPerKnownTerminal)
{
    struct Row
    {
        const char* executable;
        QStringList folder; // F: the folder
        QStringList script; // D: the script's folder, S: the script
    };
    const auto F = QStringLiteral("F"), D = QStringLiteral("D"), S = QStringLiteral("S");
    // The rows follow the order of ExternalTerminal::known(), because the loop compares both by
    // index; a terminal added or moved there needs the same change here. An empty folder list
    // means that the terminal learns the folder only from the working folder it is started in.
    const std::vector<Row> rows = {
        {"x-terminal-emulator", {}, {QStringLiteral("-e"), S}},
        {"gnome-terminal",
         {QStringLiteral("--working-directory=F")},
         {QStringLiteral("--working-directory=D"), QStringLiteral("--"), S}},
        {"konsole", {QStringLiteral("--workdir"), F}, {QStringLiteral("--workdir"), D, QStringLiteral("-e"), S}},
        {"xfce4-terminal",
         {QStringLiteral("--working-directory=F")},
         {QStringLiteral("--working-directory=D"), QStringLiteral("-x"), S}},
        {"kitty", {QStringLiteral("--directory"), F}, {QStringLiteral("--directory"), D, S}},
        {"alacritty",
         {QStringLiteral("--working-directory"), F},
         {QStringLiteral("--working-directory"), D, QStringLiteral("-e"), S}},
        {"wezterm",
         {QStringLiteral("start"), QStringLiteral("--cwd"), F},
         {QStringLiteral("start"), QStringLiteral("--cwd"), D, QStringLiteral("--"), S}},
        {"xterm", {}, {QStringLiteral("-e"), S}},
    };

    FakeTerminals fakes;
    // If a shell ever interpreted this name, `touch pwned` would leave a file, which the end of
    // the test looks for.
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/proyecto con 'comillas' y $(touch pwned)"));
    const QString scripts = makeFolder(fakes.root() + QStringLiteral("/tmp dir"));
    const QString script = makeScript(scripts + QStringLiteral("/reanudar-1a2b3c4d.command"));
    // Replaces the placeholders with real paths. For `F` and `D` the last character is cut and the
    // path appended, so one branch serves both forms: `F` becomes the folder, and
    // `--working-directory=F` becomes `--working-directory=` followed by the folder. Arguments
    // such as `-e` pass through unchanged.
    auto expand = [&](QStringList forms) {
        for (QString& f : forms) {
            if (f == S)
                f = script;
            else if (f == F || f.endsWith(QLatin1String("=F")))
                f = f.chopped(1) + folder;
            else if (f == D || f.endsWith(QLatin1String("=D")))
                f = f.chopped(1) + scripts;
        }
        return forms;
    };

    // Has to stop the test on a mismatch, since the loop indexes known() with the row number.
    ASSERT_EQ(ExternalTerminal::known().size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(ExternalTerminal::known()[qsizetype(i)].executable, QLatin1String(r.executable));
        // With a fresh log for each row, runs[0] is the folder and runs[1] the script.
        QFile::remove(fakes.log());
        const QString fake = fakes.add(QLatin1String(r.executable));
        choose(fake);
        fakes.open(folder);
        fakes.open(script);
        const auto runs = fakes.invocations();
        ASSERT_EQ(runs.size(), 2u) << r.executable;
        EXPECT_EQ(runs[0].program, fake);
        EXPECT_EQ(runs[0].args, expand(r.folder)) << r.executable << " opening a folder";
        EXPECT_EQ(runs[0].cwd, folder) << r.executable;
        EXPECT_EQ(runs[1].args, expand(r.script)) << r.executable << " running a script";
        EXPECT_EQ(runs[1].cwd, scripts) << r.executable;
        // Leaves bin() without a terminal for the next row, so a failing one cannot fall back on
        // an earlier fake and still log a second run.
        QFile::remove(fake);
    }
    // The substitution would create the file in whichever folder the shell ran, so both the target
    // folder and the test's current folder are checked.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

// A program that is no known terminal gets the form every
// x-terminal-emulator accepts; a link named otherwise is known by its target.
TEST(ExternalTerminal, CommandForOtherPrograms)
{
    FakeTerminals fakes;
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/p"));
    const QString script = makeScript(folder + QStringLiteral("/s.command"));
    const QString other = fakes.add(QStringLiteral("miterminal"));
    const QString kitty = fakes.add(QStringLiteral("kitty"));
    // The link's own name matches no known terminal. Getting `--directory` below therefore shows
    // that the target's name picks the form, while the command still starts the link itself.
    const QString link = fakes.root() + QStringLiteral("/mi-kitty");
    ASSERT_TRUE(QFile::link(kitty, link));

    using C = ExternalTerminal::Command;
    EXPECT_EQ(ExternalTerminal::commandFor(other, folder), (C{other, {}, folder}));
    EXPECT_EQ(ExternalTerminal::commandFor(other, script), (C{other, {QStringLiteral("-e"), script}, folder}));
    EXPECT_EQ(ExternalTerminal::commandFor(link, folder), (C{link, {QStringLiteral("--directory"), folder}, folder}));
    // A relative or unclean target is made absolute.
    QDir::setCurrent(fakes.root());
    // From the sandbox root, `p/../p/` resolves to the same path as `folder`, without the trailing
    // slash, both in the argument and as the working folder.
    EXPECT_EQ(ExternalTerminal::commandFor(kitty, QStringLiteral("p/../p/")),
              (C{kitty, {QStringLiteral("--directory"), folder}, folder}));
    // A missing target or an empty program gives no command at all, rather than one that would
    // fail later.
    EXPECT_EQ(ExternalTerminal::commandFor(kitty, fakes.root() + QStringLiteral("/missing")), std::nullopt);
    EXPECT_EQ(ExternalTerminal::commandFor(QString(), folder), std::nullopt);
    EXPECT_EQ(ExternalTerminal::displayName(kitty), QStringLiteral("kitty"));
    // No konsole file is created in this test, so the display name comes from the path's file name
    // alone. An unknown program is shown under its file name.
    EXPECT_EQ(ExternalTerminal::displayName(fakes.bin() + QStringLiteral("/konsole")), QStringLiteral("Konsole"));
    EXPECT_EQ(ExternalTerminal::displayName(other), QStringLiteral("miterminal"));
}

TEST(ExternalTerminal, AppIsTheChosenExecutableElseTheSystemTerminal)
{
    FakeTerminals fakes;
    const QString system = fakes.add(QStringLiteral("x-terminal-emulator"));
    const QString chosen =
        fakes.add(QStringLiteral("cualquier-programa"), "exit 0", {}, makeFolder(fakes.root() + "/apps"));
    const QString plainFile = fakes.root() + QStringLiteral("/apps/no-ejecutable");
    ASSERT_TRUE(writeFile(plainFile, "text"));
    // Makes `apps/cualquier-programa` lead to the real executable, so that row is refused for
    // being relative and not for being missing.
    QDir::setCurrent(fakes.root());

    // Has to come before the first choose(), which would leave a value in the settings.
    EXPECT_FALSE(Settings::shared().contains(SettingKey::externalTerminalPath));
    EXPECT_EQ(ExternalTerminal::app(), system) << "absent";
    struct Row
    {
        QString stored;
        QString app;
    };
    const std::vector<Row> rows = {
        {QString(), system},
        {fakes.root() + QStringLiteral("/apps/borrado"), system},
        {fakes.root() + QStringLiteral("/apps"), system},    // a folder is not a program
        {plainFile, system},                                 // not executable
        {QStringLiteral("apps/cualquier-programa"), system}, // relative: not trusted
        {chosen, chosen},                                    // any executable, terminal or not
    };
    for (const Row& r : rows) {
        choose(r.stored);
        EXPECT_EQ(ExternalTerminal::app(), r.app) << r.stored.toStdString();
    }
}

TEST(ExternalTerminal, SystemIsTheFirstInstalledAndChoicesListWhatIsInstalled)
{
    struct Row
    {
        QStringList installed;
        QString system;
        QStringList choices;
    };
    // The installed names are deliberately not in order of preference. With xterm created before
    // kitty, the system terminal is still kitty and the choices are kitty, then xterm, so the
    // order comes from the known terminals and not from the folder.
    const std::vector<Row> rows = {
        {{}, QString(), {}},
        {{QStringLiteral("xterm")}, QStringLiteral("xterm"), {QStringLiteral("xterm")}},
        {{QStringLiteral("xterm"), QStringLiteral("kitty")},
         QStringLiteral("kitty"),
         {QStringLiteral("kitty"), QStringLiteral("xterm")}},
        {{QStringLiteral("konsole"), QStringLiteral("x-terminal-emulator"), QStringLiteral("wezterm")},
         QStringLiteral("x-terminal-emulator"),
         {QStringLiteral("x-terminal-emulator"), QStringLiteral("konsole"), QStringLiteral("wezterm")}},
    };
    for (const Row& r : rows) {
        FakeTerminals fakes;
        // The folder outlives the FakeTerminals of the previous row, whose fakes would otherwise
        // count as installed in this one.
        QDir(fakes.bin()).removeRecursively();
        QDir().mkpath(fakes.bin());
        for (const QString& name : r.installed)
            fakes.add(name);
        // Not executable, so not installed.
        writeFile(fakes.bin() + QStringLiteral("/gnome-terminal"), "#!/bin/sh\n");
        const QString prefix = fakes.bin() + u'/';
        // With nothing installed the result must be an empty string, not the bare folder prefix.
        EXPECT_EQ(ExternalTerminal::system(), r.system.isEmpty() ? QString() : prefix + r.system)
            << r.installed.join(u' ').toStdString();
        QStringList expected;
        for (const QString& c : r.choices)
            expected << prefix + c;
        EXPECT_EQ(ExternalTerminal::choices(), expected) << r.installed.join(u' ').toStdString();
    }
}

// A relative entry of the search path names a folder below whatever the
// current folder is: a terminal found there is never one to start, and the
// absolute entries after it are still looked through.
TEST(ExternalTerminal, RelativeSearchPathEntriesAreSkipped)
{
    FakeTerminals fakes;
    const QString here = makeFolder(fakes.root() + QStringLiteral("/aqui"));
    fakes.add(QStringLiteral("x-terminal-emulator"), "exit 0", {}, makeFolder(here + QStringLiteral("/rel")));
    const QString xterm = fakes.add(QStringLiteral("xterm"));
    ASSERT_TRUE(QDir::setCurrent(here));
    // `rel` does hold an executable x-terminal-emulator, which ranks before xterm. Finding xterm
    // therefore proves that the entry was skipped and not just searched in vain.
    ExternalTerminal::setSearchPath(QStringLiteral("rel:.:") + fakes.bin());

    EXPECT_EQ(ExternalTerminal::system(), xterm);
    EXPECT_EQ(ExternalTerminal::choices(), QStringList{xterm});
    fakes.open(here);
    const auto runs = fakes.invocations();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, xterm);
}

// A stored path that leads nowhere is passed over before anything is started, so there is one run
// and not a failed one followed by a fallback.
TEST(ExternalTerminal, MissingChoiceOpensTheSystemTerminal)
{
    FakeTerminals fakes;
    const QString system = fakes.add(QStringLiteral("x-terminal-emulator"));
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/p"));
    choose(fakes.root() + QStringLiteral("/apps/kitty")); // moved away
    fakes.open(folder);
    const auto runs = fakes.invocations();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, system);
    EXPECT_EQ(runs[0].cwd, folder);
    EXPECT_EQ(Settings::shared().externalTerminalPath(), fakes.root() + QStringLiteral("/apps/kitty"))
        << "the stored choice stays";
}

// A chosen terminal that cannot be started or fails at once is followed by
// one try with the system terminal.
TEST(ExternalTerminal, FailingChoiceFallsBackOnceToTheSystemTerminal)
{
    struct Row
    {
        const char* why;
        QByteArray finish;
        // When false, the fake is overwritten with a file that has execute permission but cannot
        // be executed.
        bool startable;
    };
    const std::vector<Row> rows = {
        {"exits with an error", "exit 3", true},
        {"is killed by a signal", "kill -9 $$", true},
        {"cannot be started", "exit 0", false},
    };
    for (const Row& r : rows) {
        FakeTerminals fakes;
        // The rows share one log, and runs of the previous row would be counted again.
        QFile::remove(fakes.log());
        const QString system = fakes.add(QStringLiteral("x-terminal-emulator"));
        const QString apps = makeFolder(fakes.root() + QStringLiteral("/apps"));
        QString chosen = fakes.add(QStringLiteral("kitty"), r.finish, {}, apps);
        if (!r.startable) {
            QFile::remove(chosen);
            // The file exists and is executable, so it is accepted as the choice, but exec fails
            // because its interpreter is missing. This separates a failed start from a missing
            // choice.
            writeFile(chosen, "#!/no/such/interpreter\n");
            QFile::setPermissions(chosen, QFile::permissions(chosen) | QFile::ExeOwner);
        }
        choose(chosen);
        const QString script = makeScript(fakes.root() + QStringLiteral("/reanudar-00000000.command"));
        fakes.open(script);
        const auto runs = fakes.invocations();
        QStringList programs;
        for (const auto& run : runs)
            programs << run.program;
        // A fake that starts logs itself before it fails, so both programs appear. One that cannot
        // start logs nothing, which leaves only the system terminal.
        const QStringList expected = r.startable ? QStringList{chosen, system} : QStringList{system};
        EXPECT_EQ(programs, expected) << r.why;
        if (!runs.empty()) {
            // `-e` and the script is the form of x-terminal-emulator; kitty's would begin with
            // `--directory`. The fallback thus builds its own command instead of reusing the
            // failed one.
            EXPECT_EQ(runs.back().args, QStringList({QStringLiteral("-e"), script})) << r.why;
        }
    }
}

// Bounds the number of starts when everything fails: one without a setting, two with a separate
// choice, and one when the choice is the system terminal itself.
TEST(ExternalTerminal, FailingSystemTerminalIsNotRetried)
{
    FakeTerminals fakes;
    const QString system = fakes.add(QStringLiteral("xterm"), "exit 1");
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/p"));
    fakes.open(folder);
    ASSERT_EQ(fakes.invocations().size(), 1u) << "no setting";

    QFile::remove(fakes.log());
    const QString chosen =
        fakes.add(QStringLiteral("kitty"), "exit 1", {}, makeFolder(fakes.root() + QStringLiteral("/apps")));
    choose(chosen);
    fakes.open(folder);
    const auto runs = fakes.invocations();
    ASSERT_EQ(runs.size(), 2u) << "the choice, then the system terminal once";
    EXPECT_EQ(runs[0].program, chosen);
    EXPECT_EQ(runs[1].program, system);

    QFile::remove(fakes.log());
    choose(system); // the choice is the system terminal itself
    fakes.open(folder);
    EXPECT_EQ(fakes.invocations().size(), 1u);
}

// The emulator runs in a session of its own, reads nothing from us, holds
// none of our files, is not our child and lives on after open() is done; an
// error after the first second is its own business.
TEST(ExternalTerminal, EmulatorIsDetached)
{
    FakeTerminals fakes;
    const QString system = fakes.add(QStringLiteral("x-terminal-emulator"));
    const QString marker = fakes.root() + QStringLiteral("/ours");
    ASSERT_TRUE(writeFile(marker, "x"));
    // Without O_CLOEXEC a plain fork and exec would pass this descriptor on. It stays open across
    // the start so that the fake can look for the same number in its own /proc entry.
    const int ours = ::open(QFile::encodeName(marker).constData(), O_RDONLY); // inheritable on purpose
    ASSERT_GE(ours, 0);
    const QString done = fakes.root() + QStringLiteral("/done");
    // `read` splits the stat line at blanks, and its fourth and sixth fields are the parent and
    // the session. This holds as long as the process name in the second field has no blank. A
    // session equal to `$$` means that the script leads its own.
    const QByteArray tail = "  read -r pid comm state ppid pgrp sid rest < /proc/$$/stat\n"
                            "  printf 'session=%s\\n' \"$([ \"$sid\" = \"$$\" ] && echo own || echo shared)\"\n"
                            "  printf 'parent=%s\\n' \"$ppid\"\n"
                            "  printf 'stdin=%s\\n' \"$(readlink /proc/$$/fd/0)\"\n"
                            "  printf 'stderr=%s\\n' \"$(readlink /proc/$$/fd/2)\"\n"
                            "  printf 'ours=%s\\n' \"$(readlink /proc/$$/fd/"
                            + QByteArray::number(ours) + ")\"\n";
    // The error comes after three seconds, well past the first second in which a failure would
    // bring the fallback. `done` is created just before the exit, so the test can tell when the
    // script has reached its end.
    const QString chosen = fakes.add(QStringLiteral("kitty"), "sleep 3; : > '" + QFile::encodeName(done) + "'; exit 1",
                                     tail, makeFolder(fakes.root() + QStringLiteral("/apps")));
    choose(chosen);
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/p"));

    fakes.open(folder);
    EXPECT_FALSE(QFileInfo::exists(done)) << "open() waited for the emulator to end";
    ::close(ours);
    ASSERT_TRUE(waitForFile(done, 20000));
    ASSERT_TRUE(waitForFile(fakes.log(), 20000));
    // Gives a wrongly started fallback a moment to write its block before the runs are counted.
    QThread::msleep(200);
    const auto runs = fakes.invocations();
    ASSERT_EQ(runs.size(), 1u) << "a late error brings no fallback";
    EXPECT_EQ(runs[0].program, chosen);
    QStringList extra = runs[0].extra;
    // removeOne() returns true only if the line was there, so a line that the fake failed to write
    // fails the test as well.
    EXPECT_TRUE(extra.removeOne(QStringLiteral("session=own"))) << extra.join(u' ').toStdString();
    EXPECT_TRUE(extra.removeOne(QStringLiteral("stdin=/dev/null")));
    EXPECT_TRUE(extra.removeOne(QStringLiteral("stderr=/dev/null")));
    // The emulator may have something else open under the same number, so only the marker's path
    // counts.
    EXPECT_FALSE(extra.contains(QStringLiteral("ours=") + marker)) << "our descriptor leaked";
    EXPECT_FALSE(extra.contains(QStringLiteral("parent=%1").arg(::getpid())));
}

TEST(ExternalTerminal, NothingOpensForAMissingTarget)
{
    FakeTerminals fakes;
    fakes.add(QStringLiteral("x-terminal-emulator"));
    std::vector<ExternalTerminal::Command> started;
    // Stands in for real starts: it records the command and reports failure, so no process is
    // created. It refers to this test's vector, and the destructor of `fakes` takes it out again.
    ExternalTerminal::setStarter([&](const ExternalTerminal::Command& c) {
        started.push_back(c);
        return false;
    });
    fakes.open(fakes.root() + QStringLiteral("/no-such-folder"));
    // The missing target is turned down before the starter is asked, although a system terminal is
    // installed.
    EXPECT_TRUE(started.empty());

    // The starter's verdict drives the fallback.
    const QString folder = makeFolder(fakes.root() + QStringLiteral("/p"));
    const QString chosen = fakes.add(QStringLiteral("alacritty"));
    choose(chosen);
    fakes.open(folder);
    // The starter answers false both times: alacritty is tried, then the system terminal, and
    // there is no third attempt.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, chosen);
    EXPECT_EQ(started[1].program, fakes.bin() + QStringLiteral("/x-terminal-emulator"));
    // The fakes would have logged a real start, so an empty log confirms that the starter fully
    // replaces it.
    EXPECT_TRUE(fakes.invocations().empty());
}
