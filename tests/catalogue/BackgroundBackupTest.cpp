// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Sandbox.h"
#include "base/AppInfo.h"
#include "base/Spawn.h"
#include "catalogue/BackgroundBackup.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"

namespace {

const QString timer = QStringLiteral("com.ostermallevinder.quorvantelai.backup.timer");

class BackgroundBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps paths worked out under an earlier test's sandbox from being used in this one.
        Paths::resetForTesting();
        // With the override at false installIfNeeded() writes no units, so the tests of written
        // files need it at true.
        AppInfo::setInstalledBuildOverride(true);
        useProgram(QStringLiteral("/opt/quorvantel/bin/QuorvantelAI"));
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so the hooks must be gone before the object is
        // destroyed.
        BackgroundBackup::setTestHooks({});
        AppInfo::setInstalledBuildOverride(std::nullopt);
    }

    // Sets a complete set of hooks with program as the path the units name; the file need not
    // exist. Called again in mid-test it plays a program that has moved. It leaves calls alone, so
    // a test clears the list itself when it wants only the later commands.
    void useProgram(const QString& program)
    {
        BackgroundBackup::TestHooks h;
        h.unitFolder = units();
        h.autostartFolder = Sandbox::current().root() + QStringLiteral("/autostart");
        h.executable = program;
        // One entry is one systemctl call, its words joined by spaces. The "--user" is not among
        // them; the real runner adds it.
        h.systemctl = [this](const QStringList& args) { calls << args.join(u' '); };
        BackgroundBackup::setTestHooks(h);
    }

    static QString units() { return Sandbox::current().root() + QStringLiteral("/units"); }

    QStringList calls;
};

// The service for the sandbox's support folder (a plain path).
QString expectedService()
{
    // Built on each call because the support folder differs with the sandbox of the running test.
    // The timer's text depends on nothing and can be a constant.
    return QStringLiteral("[Unit]\n"
                          "Description=Quorvantel AI: respaldo de las conversaciones\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "Environment=\"QUORVANTEL_SUPPORT=")
           + Paths::support()
           + QStringLiteral("\"\n"
                            "ExecStart=\"/opt/quorvantel/bin/QuorvantelAI\" --backup\n"
                            "Nice=10\n"
                            "IOSchedulingClass=idle\n");
}

// The first pass comes one second after the timer is activated. 1800 s is the 30 minutes of the
// description, so the two have to change together.
const QString expectedTimer = QStringLiteral("[Unit]\n"
                                             "Description=Quorvantel AI: respaldo cada 30 minutos\n"
                                             "\n"
                                             "[Timer]\n"
                                             "OnActiveSec=1s\n"
                                             "OnUnitActiveSec=1800s\n"
                                             "\n"
                                             "[Install]\n"
                                             "WantedBy=timers.target\n");

} // namespace

TEST_F(BackgroundBackupTest, InstallWritesTheUnitsOnceAndRefreshesThemWhenTheProgramMoves)
{
    BackgroundBackup::installIfNeeded();
    EXPECT_EQ(QString::fromUtf8(readFile(BackgroundBackup::serviceFile())), expectedService());
    EXPECT_EQ(QString::fromUtf8(readFile(BackgroundBackup::timerFile())), expectedTimer);
    EXPECT_EQ(BackgroundBackup::serviceFile(),
              units() + QStringLiteral("/com.ostermallevinder.quorvantelai.backup.service"));
    // The order counts: systemd has to read the new files before it is asked to enable the timer
    // in them.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("enable --now ") + timer}));

    // The next start with the same program: nothing written, systemd left alone.
    calls.clear();
    const QDateTime written = QFileInfo(BackgroundBackup::serviceFile()).lastModified();
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(calls.isEmpty());
    // An unchanged time shows that the file was not even rewritten with the same text.
    EXPECT_EQ(QFileInfo(BackgroundBackup::serviceFile()).lastModified(), written);

    // The program moved: the service names the new path and is reloaded.
    useProgram(QStringLiteral("/usr/local/bin/QuorvantelAI"));
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(QString::fromUtf8(readFile(BackgroundBackup::serviceFile()))
                    .contains(QStringLiteral("ExecStart=\"/usr/local/bin/QuorvantelAI\" --backup\n")));
    // The list was empty before the move, as checked above, so these two calls come from it alone.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("enable --now ") + timer}));

    // A damaged timer file is rewritten too.
    calls.clear();
    writeFile(BackgroundBackup::timerFile(), "[Timer]\n");
    BackgroundBackup::installIfNeeded();
    EXPECT_EQ(QString::fromUtf8(readFile(BackgroundBackup::timerFile())), expectedTimer);
    // A repaired timer goes through reload and enable as well, or systemd would keep running with
    // the text it loaded before.
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(BackgroundBackupTest, SwitchingOffStopsAndRemovesTheUnitsAndNothingComesBack)
{
    BackgroundBackup::installIfNeeded();
    calls.clear();
    ASSERT_TRUE(BackgroundBackup::setEnabled(false));
    EXPECT_FALSE(BackgroundBackup::enabled());
    // The timer is disabled while systemd still knows it; the reload comes last so that systemd
    // takes note of the removed files.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("disable --now ") + timer, QStringLiteral("daemon-reload")}));
    EXPECT_FALSE(QFileInfo::exists(BackgroundBackup::serviceFile()));
    EXPECT_FALSE(QFileInfo::exists(BackgroundBackup::timerFile()));

    calls.clear();
    // The stored choice outlasts the switch: with the setting off, the call made at each start
    // must not bring the units back.
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(BackgroundBackup::serviceFile()));

    ASSERT_TRUE(BackgroundBackup::setEnabled(true));
    EXPECT_TRUE(Settings::shared().stored(SettingKey::backgroundBackup).toBool());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("enable --now ") + timer}));
}

TEST_F(BackgroundBackupTest, ABuildTreeInstallsNothingButCanStillSwitchOff)
{
    AppInfo::setInstalledBuildOverride(false);
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(calls.isEmpty());
    // Not even the folder may appear, so a build tree leaves no trace where systemd looks for
    // units.
    EXPECT_FALSE(QFileInfo::exists(units()));

    // Planted by hand, as an installed copy could have left it. Switching off has to stop and
    // remove it even though this build would never have written it.
    writeFile(BackgroundBackup::timerFile(), expectedTimer.toUtf8());
    ASSERT_TRUE(BackgroundBackup::setEnabled(false));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("disable --now ") + timer, QStringLiteral("daemon-reload")}));
    EXPECT_FALSE(QFileInfo::exists(BackgroundBackup::timerFile()));
}

TEST_F(BackgroundBackupTest, AStoredValueThatIsNoBooleanCountsAsOn)
{
    // The text "no" is not taken for a refusal. A value of the wrong type falls back to on, so a
    // damaged setting does not silently end the backups.
    EXPECT_TRUE(Settings::shared().setStored(SettingKey::backgroundBackup, QStringLiteral("no")));
    EXPECT_TRUE(BackgroundBackup::enabled());
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(QFileInfo::exists(BackgroundBackup::serviceFile()));
}

TEST_F(BackgroundBackupTest, CommandLinesQuoteEveryCharacterOfThePath)
{
    // Each path is spelled for two readers. ExecStart quotes it and doubles "%". A path with a
    // quote or backslash goes behind /usr/bin/env as an argument, and there "$" is doubled too; as
    // the program itself, in a$b&c, it stays single.
    struct Case
    {
        const char* path;
        const char* execStart;
        // Exec is unescaped twice, as a string value and then as a quoted argument. So "$" becomes
        // "\$" and then "\\$", and one backslash ends up as four. Paths without special characters
        // stay unquoted, ñandú included; "%" is doubled but needs no quotes.
        const char* exec;
    } cases[] = {
        {"/opt/q/QuorvantelAI", "\"/opt/q/QuorvantelAI\" --backup", "/opt/q/QuorvantelAI"},
        {"/home/ana/Mis Apps/Quorvantel", "\"/home/ana/Mis Apps/Quorvantel\" --backup",
         "\"/home/ana/Mis Apps/Quorvantel\""},
        {"/opt/100%/q", "\"/opt/100%%/q\" --backup", "/opt/100%%/q"},
        {"/opt/a$b&c/q", "\"/opt/a$b&c/q\" --backup", "\"/opt/a\\\\$b&c/q\""},
        {"/opt/ñandú/q", "\"/opt/ñandú/q\" --backup", "/opt/ñandú/q"},
        {"/opt/a\"b\\c$d%e/q", "/usr/bin/env \"/opt/a\\\"b\\\\c$$d%%e/q\" --backup",
         "\"/opt/a\\\\\"b\\\\\\\\c\\\\$d%%e/q\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        const QString service = BackgroundBackup::serviceText(path, QStringLiteral("/x"));
        // The line breaks at both ends of the searched text make the whole line match, so nothing
        // may stand after the command.
        EXPECT_TRUE(service.contains(QStringLiteral("\nExecStart=") + QString::fromUtf8(c.execStart) + u'\n'));
        EXPECT_TRUE(BackgroundBackup::autostartText(path).contains(QStringLiteral("\nExec=") + QString::fromUtf8(c.exec)
                                                                   + u'\n'));
        // The text must not vary between calls, or each start would find the units out of date and
        // call systemd again.
        EXPECT_EQ(service, BackgroundBackup::serviceText(path, QStringLiteral("/x")));
    }
}

// The pass the timer starts runs in systemd's environment, not the
// application's: it is told the application's support folder, quoted so that
// every character reaches it ("%" starts a specifier, "$" is plain there).
TEST_F(BackgroundBackupTest, TheServiceNamesTheApplicationsSupportFolder)
{
    struct Case
    {
        const char* support;
        // The quotes enclose name and value together, which keeps a path with spaces in one
        // assignment. A raw line break would end the line in the unit file, so it is written as
        // \x0a.
        const char* assignment;
    } cases[] = {
        {"/home/ana/.local/share/Quorvantel AI", "\"QUORVANTEL_SUPPORT=/home/ana/.local/share/Quorvantel AI\""},
        {"/d/100%/$HOME/a\"b\\c", "\"QUORVANTEL_SUPPORT=/d/100%%/$HOME/a\\\"b\\\\c\""},
        {"/d/line\nbreak", "\"QUORVANTEL_SUPPORT=/d/line\\x0abreak\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.support);
        EXPECT_TRUE(BackgroundBackup::serviceText(QStringLiteral("/opt/q/QuorvantelAI"), QString::fromUtf8(c.support))
                        .contains(QStringLiteral("\nEnvironment=") + QString::fromUtf8(c.assignment) + u'\n'));
    }

    // Another support folder (here set by QUORVANTEL_SUPPORT) is another
    // text: the next start rewrites the service and tells systemd.
    BackgroundBackup::installIfNeeded();
    calls.clear();
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(Sandbox::current().root() + QStringLiteral("/otro soporte")));
    // Without the reset Paths could go on giving the folder it had before the variable changed.
    Paths::resetForTesting();
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(QString::fromUtf8(readFile(BackgroundBackup::serviceFile()))
                    .contains(QStringLiteral("\nEnvironment=\"QUORVANTEL_SUPPORT=") + Sandbox::current().root()
                              + QStringLiteral("/otro soporte\"\n")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("enable --now ") + timer}));
}

// systemd's own parser, offline: the generated pair must load without error
// for an executable whose path holds the characters that need quoting.
TEST_F(BackgroundBackupTest, SystemdAcceptsTheGeneratedUnits)
{
    const QString analyze = Spawn::findExecutable(QStringLiteral("systemd-analyze"), qEnvironmentVariable("PATH"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    // The two names share out the difficult characters: spaces and "%" in the first, then a quote,
    // a backslash and "$" in the second, which takes the way through /usr/bin/env.
    for (const QString& dir : {QStringLiteral("Mis Apps 100%"), QStringLiteral("a\"b\\c$d")}) {
        SCOPED_TRACE(qPrintable(dir));
        // Removes the units of the round before, so that what gets verified was written for this
        // name.
        QDir(units()).removeRecursively();
        // The support folder named in the service holds the same characters.
        qputenv("QUORVANTEL_SUPPORT",
                QFile::encodeName(Sandbox::current().root() + u'/' + dir + QStringLiteral("/soporte")));
        Paths::resetForTesting();
        const QString program = Sandbox::current().root() + u'/' + dir + QStringLiteral("/QuorvantelAI");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
        // The verifier also checks that the command exists and can be executed, so a real program
        // is copied to the odd path.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), program));
        useProgram(program);
        BackgroundBackup::installIfNeeded();
        Spawn::Options o;
        o.program = analyze;
        o.arguments = {QStringLiteral("--user"), QStringLiteral("verify"), BackgroundBackup::serviceFile(),
                       BackgroundBackup::timerFile()};
        o.environment = Sandbox::current().environment();
        const Spawn::Outcome r = Spawn::run(o);
        EXPECT_TRUE(r.succeeded()) << r.output.constData();
        // The exit status is not enough, since systemd may skip a line it dislikes with no more
        // than a warning; the output is searched as well.
        EXPECT_FALSE(r.output.contains("special characters")) << r.output.constData();
        // Without its first letter the word matches both "Invalid" and "invalid"; the same goes
        // for "gnoring" below.
        EXPECT_FALSE(r.output.contains("nvalid")) << r.output.constData();
        EXPECT_FALSE(r.output.contains("gnoring")) << r.output.constData();
    }
}

// The real runner: `systemctl --user <words>`, found on PATH, and never run
// while QUORVANTEL_HOME overrides the home (it would reach the real user's
// manager). A stand-in systemctl records what it is asked.
TEST_F(BackgroundBackupTest, TheRealRunnerCallsSystemctlUserOnlyWithoutAHomeOverride)
{
    const QString bin = Sandbox::current().root() + QStringLiteral("/bin");
    const QString log = Sandbox::current().root() + QStringLiteral("/systemctl.log");
    writeFile(bin + QStringLiteral("/systemctl"),
              QByteArray("#!/bin/sh\necho \"$*\" >> '") + QFile::encodeName(log) + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/systemctl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin));

    // The systemctl hook stays empty, which makes the module use its real runner, while the units
    // still go into the sandbox.
    BackgroundBackup::TestHooks h;
    h.unitFolder = units();
    h.executable = QStringLiteral("/opt/q/QuorvantelAI");
    BackgroundBackup::setTestHooks(h);

    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(QFileInfo::exists(BackgroundBackup::timerFile())); // written all the same
    EXPECT_FALSE(QFileInfo::exists(log));

    qunsetenv("QUORVANTEL_HOME");
    ASSERT_TRUE(BackgroundBackup::setEnabled(false));
    EXPECT_EQ(readFile(log), "--user disable --now " + timer.toUtf8() + "\n--user daemon-reload\n");
}

TEST_F(BackgroundBackupTest, UnitsGoIntoTheConfigFolderOfTheHomeInUse)
{
    // Empty hooks uncover the default folders that the fixture otherwise replaces.
    BackgroundBackup::setTestHooks({});
    const Sandbox& sb = Sandbox::current();
    EXPECT_EQ(BackgroundBackup::unitFolder(), sb.home() + QStringLiteral("/.config/systemd/user"));
    EXPECT_EQ(BackgroundBackup::autostartFolder(), sb.home() + QStringLiteral("/.config/autostart"));

    qunsetenv("QUORVANTEL_HOME");
    // A folder not called .config, so the result can only come from this variable and not from the
    // home's default.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sb.root() + QStringLiteral("/xdg")));
    Paths::resetForTesting();
    EXPECT_EQ(BackgroundBackup::unitFolder(), sb.root() + QStringLiteral("/xdg/systemd/user"));
    EXPECT_EQ(BackgroundBackup::autostartFolder(), sb.root() + QStringLiteral("/xdg/autostart"));
}

TEST_F(BackgroundBackupTest, LoginItemIsAnAutostartEntry)
{
    EXPECT_FALSE(BackgroundBackup::openAtLogin());
    BackgroundBackup::setOpenAtLogin(true);
    EXPECT_TRUE(BackgroundBackup::openAtLogin());
    EXPECT_EQ(QString::fromUtf8(readFile(BackgroundBackup::autostartFile())),
              QStringLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quorvantel AI\n"
                             "Exec=/opt/quorvantel/bin/QuorvantelAI\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n"));
    // The desktop reads autostart entries by itself, so systemctl has no part in this.
    EXPECT_TRUE(calls.isEmpty());

    // The program moved: the next start points the entry at it again.
    writeFile(BackgroundBackup::autostartFile(),
              readFile(BackgroundBackup::autostartFile()).replace("/opt/quorvantel", "/old/place"));
    // The start-up call that refreshes the units renews the login entry as well.
    BackgroundBackup::installIfNeeded();
    EXPECT_TRUE(readFile(BackgroundBackup::autostartFile()).contains("Exec=/opt/quorvantel/bin/QuorvantelAI\n"));

    // Switched off in the desktop's own settings: reported as off.
    writeFile(BackgroundBackup::autostartFile(),
              readFile(BackgroundBackup::autostartFile()).replace("enabled=true", "enabled=false"));
    // The file is still there, so openAtLogin() has to read the key in it; looking for the file
    // would not do.
    EXPECT_FALSE(BackgroundBackup::openAtLogin());

    BackgroundBackup::setOpenAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(BackgroundBackup::autostartFile()));
    EXPECT_FALSE(BackgroundBackup::openAtLogin());
}

// After a change the state is read back: a timer or an entry that could not
// be set up reads off, with the reason, and the backup setting follows.
TEST_F(BackgroundBackupTest, AChangeReportsWhatHoldsAndWhyNot)
{
    struct Row
    {
        const char* what;
        bool installed;
        bool unitsWritable;
        bool systemdActivates;
        bool on;
        const char* reason;
    };
    // Each row after the first breaks exactly one condition, so the reason reported can be tied to
    // it. The reason is empty only where the timer ends up on.
    const Row rows[] = {
        {"set up", true, true, true, true, ""},
        {"no user session of systemd", true, true, false, false, "systemd no activó el temporizador"},
        {"unit folder not writable", true, false, true, false, "No se pudo escribir el temporizador"},
        {"build tree", false, true, true, false, "carpeta de compilación"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The place may hold a folder or a plain file. Each of the two removals deals with one
        // kind and leaves the other alone.
        QDir(units()).removeRecursively();
        QFile::remove(units());
        if (!r.unitsWritable)
            writeFile(units(), ""); // a file where the folder goes
        AppInfo::setInstalledBuildOverride(r.installed);
        BackgroundBackup::TestHooks h;
        h.unitFolder = units();
        h.autostartFolder = Sandbox::current().root() + QStringLiteral("/autostart");
        h.executable = QStringLiteral("/opt/quorvantel/bin/QuorvantelAI");
        h.systemctl = [this](const QStringList& args) { calls << args.join(u' '); };
        // The hooks stay set until TearDown, when rows no longer exists, so the lambda keeps a
        // copy and no reference to the row.
        const bool activates = r.systemdActivates;
        // Asks for the timer file too, so the answer turns to false once switching off has removed
        // the units.
        h.timerActive = [activates] { return activates && QFileInfo::exists(BackgroundBackup::timerFile()); };
        BackgroundBackup::setTestHooks(h);

        const BackgroundBackup::State state = BackgroundBackup::applyEnabled(true);
        EXPECT_EQ(state.on, r.on);
        if (*r.reason)
            EXPECT_TRUE(state.reason.contains(QString::fromUtf8(r.reason))) << state.reason.toStdString();
        else
            EXPECT_TRUE(state.reason.isEmpty()) << state.reason.toStdString();
        EXPECT_EQ(Settings::shared().backgroundBackup(), r.on);

        const BackgroundBackup::State off = BackgroundBackup::applyEnabled(false);
        // Switching off has to succeed in every row, even in a build tree or with a blocked
        // folder, and end in the default State: off, without a reason.
        EXPECT_EQ(off, BackgroundBackup::State{});
        QFile::remove(units());
    }
}

TEST_F(BackgroundBackupTest, ALoginEntryThatCannotBeWrittenReadsOff)
{
    const QString folder = BackgroundBackup::autostartFolder();
    writeFile(folder, ""); // a file where the folder goes
    const BackgroundBackup::State state = BackgroundBackup::applyOpenAtLogin(true);
    EXPECT_FALSE(state.on);
    EXPECT_EQ(state.reason, QStringLiteral("No se pudo escribir la entrada de inicio en %1.").arg(folder));
    QFile::remove(folder);
    // With the obstacle gone the same call succeeds, so the failure left nothing behind that stops
    // a later try.
    EXPECT_EQ(BackgroundBackup::applyOpenAtLogin(true), (BackgroundBackup::State{true, {}}));
    EXPECT_EQ(BackgroundBackup::applyOpenAtLogin(false), BackgroundBackup::State{});
}

// Without a home override the timer's state is systemd's answer.
TEST_F(BackgroundBackupTest, TheTimerIsActiveWhenSystemdSaysSo)
{
    const QString bin = Sandbox::current().root() + QStringLiteral("/bin");
    BackgroundBackup::TestHooks h;
    h.unitFolder = units();
    h.executable = QStringLiteral("/opt/q/QuorvantelAI");
    BackgroundBackup::setTestHooks(h);
    BackgroundBackup::installIfNeeded();
    ASSERT_TRUE(QFileInfo::exists(BackgroundBackup::timerFile()));
    qputenv("PATH", QFile::encodeName(bin));
    qunsetenv("QUORVANTEL_HOME");
    // "systemctl is-active" ends with 0 for an active unit and with another status, such as 3, for
    // one that is not.
    for (const int status : {0, 3}) {
        // $1 is "--user", so the verb is $2. Other verbs end with 0, so asking with a wrong one
        // would look active and fail the round with status 3.
        writeFile(bin + QStringLiteral("/systemctl"),
                  QByteArray("#!/bin/sh\n[ \"$2\" = is-active ] && exit ") + QByteArray::number(status) + "\nexit 0\n");
        QFile::setPermissions(bin + QStringLiteral("/systemctl"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(BackgroundBackup::timerActive(), status == 0);
    }
}
