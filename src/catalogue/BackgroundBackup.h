// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

// The periodic background backup and the login item.
//
// The backup is a systemd user service and timer pair, named after the label
// "com.ostermallevinder.quorvantelai.backup": the oneshot service runs this
// program with "--backup" (one backup pass), with QUORVANTEL_SUPPORT set to
// the application's support folder, so the pass fills the archive the
// application reads whatever systemd's own environment says; the timer
// starts it when it is loaded (at login, or when switched on) and then every
// 1800 s, also while the application is closed. The unit files live in the user's unit folder
// ($XDG_CONFIG_HOME/systemd/user, default ~/.config/systemd/user; with
// QUORVANTEL_HOME set, that home's .config/systemd/user) and are managed with
// `systemctl --user` (daemon-reload, enable --now, disable --now).
// `systemctl --user` always acts on the real user's manager, so while
// QUORVANTEL_HOME overrides the home the files are written but systemctl is
// not run.
//
// The login item is an XDG autostart entry in the autostart folder beside
// the unit folder's configuration root.
//
// Blocking: each systemctl run waits for the program (at most 10 s); call
// these from a worker thread.
namespace BackgroundBackup {

inline constexpr char label[] = "com.ostermallevinder.quorvantelai.backup";

// The setting backgroundBackup: true unless a Boolean false is stored.
bool enabled();

// Installs or refreshes the units when the setting allows and this is an
// installed build (AppInfo::isInstalledBuild(); a program run from its build
// tree installs and removes nothing). The unit files are rewritten, and
// systemd told, only when their text differs from the text for the current
// executable, so moving the program refreshes them and an unchanged start
// costs two file reads.
void installIfNeeded();

// Stores the setting, then installs (true) or stops and removes (false) the
// units; removing works from any build. False when the setting could not be
// stored (the units are changed all the same).
[[nodiscard]] bool setEnabled(bool on);

// Whether the autostart entry starts this program at login; setting it
// writes or removes the entry. Failures are ignored: reading again gives the
// real state.
bool openAtLogin();
void setOpenAtLogin(bool on);

// Whether the backup timer runs: systemd's user manager reports it active.
// While systemctl is not run (an overridden home, a test's runner), the two
// unit files being in place counts as active. Blocking, like setEnabled().
bool timerActive();

// What holds after a change, read back from the system, and in one Spanish
// line why it is not what was asked (empty when it is).
struct State
{
    bool on = false;
    QString reason;
    friend bool operator==(const State&, const State&) = default;
};

// setOpenAtLogin(on), then the entry as it is now.
State applyOpenAtLogin(bool on);
// setEnabled(on), then the timer as it is now. A timer that could not be
// set up stores the setting as off, so the next start does not promise it;
// a choice that could not be stored is the reason when the timer is as
// asked (the next start would undo it).
State applyEnabled(bool on);

// The generated files for an executable path (and, for the service, the
// support folder the pass is to use, Paths::support()), byte for byte the
// same for the same input. Paths that systemd does not accept as a command
// name (holding a double quote, a backslash or a control character) run
// through /usr/bin/env, where every character can be quoted.
QString serviceText(const QString& executable, const QString& support);
QString timerText();
QString autostartText(const QString& executable);

QString unitFolder();
QString autostartFolder();
QString serviceFile(); // unitFolder() + "/<label>.service"
QString timerFile();   // unitFolder() + "/<label>.timer"
QString autostartFile();

// Seams for tests: where the files go, which executable they name, and what
// runs `systemctl --user <arguments>`. Unset fields keep the real behaviour;
// a default-constructed value restores it all.
struct TestHooks
{
    std::optional<QString> unitFolder;
    std::optional<QString> autostartFolder;
    std::optional<QString> executable;
    std::function<void(const QStringList& arguments)> systemctl;
    // Answers timerActive() in place of systemd.
    std::function<bool()> timerActive;
};
void setTestHooks(TestHooks hooks);

} // namespace BackgroundBackup
