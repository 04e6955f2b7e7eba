// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away home for one test: HOME, QUORVANTEL_HOME, QUORVANTEL_SUPPORT,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and GIT_CONFIG_GLOBAL all
// point into one temporary folder that is removed with the object. Login
// shells, git and the AI tools follow HOME, so nothing a test starts touches
// the real home. XDG_CACHE_HOME, XDG_STATE_HOME (and, in apply(), TMPDIR)
// point there too, and variables that would send the tools or git elsewhere
// (CODEX_HOME, CLAUDE_CONFIG_DIR, the tools' API keys and base addresses,
// GIT_DIR and its kin) are removed; a test that needs one sets it itself.
//
// Every test process gets one such sandbox before main() runs the tests
// (TestMain.cpp), laid out afresh after every case (renew()), so the cases
// of one executable run whole in one process never see each other's files.
// A test that needs a second, fresh one makes its own and calls apply()
// (and Paths::resetForTesting() when it uses Paths); when that one goes,
// the sandbox it replaced is applied again.
class Sandbox
{
public:
    Sandbox();
    // Ends whatever is left running of what the test started before the
    // folder goes: every process whose executable or working folder lies in
    // the sandbox, or whose environment has its home as HOME (daemons the AI
    // tools leave behind, with parent 1), and their process groups.
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The processes endLeftovers() would end now, without ending them.
    QList<int> leftovers() const;
    // Ends them (SIGKILL to each and to its process group, never this
    // process's own) and waits until they are gone.
    void endLeftovers() const;

    // Exports the variables into this process's environment and makes this
    // sandbox the current one.
    void apply() const;
    // Ends what is left running, removes everything in the folder (what a
    // test made unwritable too) and lays out the empty home again, at the
    // same paths.
    void renew() const;
    // This process's environment with the sandbox variables in place, as
    // KEY=VALUE entries, for child processes.
    QStringList environment() const;

    QString root() const { return m_dir.path(); }
    QString home() const { return root() + QLatin1String("/home"); }
    QString support() const { return root() + QLatin1String("/support"); }
    QString config() const { return home() + QLatin1String("/.config"); }
    QString data() const { return home() + QLatin1String("/.local/share"); }
    QString runtime() const { return root() + QLatin1String("/run"); }
    QString gitConfig() const { return home() + QLatin1String("/.gitconfig"); }

    // The process-wide sandbox made by the test main.
    static const Sandbox& current();

private:
    void layOut() const;

    QTemporaryDir m_dir;
    // The current sandbox when this one was applied in its place.
    mutable const Sandbox* m_replaced = nullptr;
};

// Writes `data` to `path`, creating parent folders. Returns false on failure.
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);

// One finished run of a program started by a test.
struct ProcessRun
{
    int exitCode = -1; // -1 when it crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Runs `program` to completion in the current sandbox's environment, without
// a display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), standard
// input from the null device. `extraEnv` entries (KEY=VALUE) are added last.
ProcessRun runProcess(const QString& program, const QStringList& args, const QStringList& extraEnv = {},
                      int timeoutMs = 120000, const QString& workingDirectory = {});

// Runs the event loop until `done()` holds or `ms` milliseconds have passed;
// returns whether it held.
bool waitFor(const std::function<bool()>& done, int ms = 10000);
