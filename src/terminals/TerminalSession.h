// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSnapshot.h"
#include "terminals/TerminalWorker.h"

class QTimer;
class Pty;
class TerminalWorker;

// One embedded terminal: the user's login shell, optionally running an AI
// tool first, on a pseudo-terminal. Its process, emulation and screen live
// here; a view (TerminalView) attaches to it from the widgets side,
// paints the screen and sends input, and can move between panes while the
// process goes on.
//
// The terminal's output is read and parsed on a thread of its own
// (TerminalWorker), which also writes what is sent to the program; the GUI
// thread keeps a copy of the screen (TerminalSnapshot), renewed from the
// thread's hand-overs, so a flood of output never holds the window; views
// repaint on screenChanged, coalesced on their side.
class TerminalSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalSession)

public:
    // What start() runs: computed from the folder, the command and the
    // environment, without side effects.
    struct Launch
    {
        QString shell;         // the executable
        QStringList arguments; // after the zeroth
        QString argv0;         // "-" + the shell's file name: a login shell
        QMap<QString, QString> environment;
        QString command; // the command line run first, after the status-line probe; empty for none
    };

    explicit TerminalSession(const QString& sessionId, QObject* parent = nullptr);
    ~TerminalSession() override;

    // Identity of this terminal object, unique for the process.
    QUuid uid() const { return m_uid; }

    QString sessionId() const { return m_sessionId; }
    bool running() const { return m_running; }
    QString title() const { return m_title; }
    QString folder() const { return m_folder; }
    std::optional<QString> command() const { return m_command; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QDateTime startedAt() const { return m_startedAt; }
    // Runs after dropped files were typed into the terminal.
    std::function<void()> onDropped = [] {};

    // The user asked for this terminal (opened, resumed, its tab or pane
    // chosen): the view takes the keyboard once it shows, and only then.
    // Showing a terminal in a pane, or its pane becoming the focused one,
    // never moves the keyboard on its own. A request lapses when the view
    // does not show within keyboardRequestMs (a terminal opened behind
    // another session's detail does not take the keyboard when the user
    // arrows onto that session later).
    static constexpr int keyboardRequestMs = 2000;
    void askForKeyboard();
    bool wantsKeyboard() const;
    // The view has the keyboard: the request is done.
    void keyboardTaken() { m_keyboardUntil.reset(); }

    // Starts the shell once; a stopped or ended terminal is replaced by a
    // new object, never started again. `command` is what the terminal is
    // for (its label, a restart); the shell runs `run` when given (the same
    // command with the callers' additions), else `command`.
    void start(const QString& directory, const std::optional<QString>& command,
               const std::optional<QString>& run = std::nullopt);
    // Hangs up the terminal's process groups, terminates the shell, and two
    // seconds later kills the groups still left in this terminal's session.
    void stop();
    // Types `text` as one bracketed paste (control characters other than
    // line feed and tab removed first); with `submit` a carriage return
    // follows 0.4 seconds later.
    void type(const QString& text, bool submit);
    // A job other than the shell holds the terminal (typically the AI tool).
    bool busy() const;
    QString label() const;

    // Files dropped on the view: typed as quoted paths (a bracketed paste
    // while an AI tool is busy), then onDropped runs.
    void insert(const QList<QUrl>& urls);

    void sendBytes(const QByteArray& bytes);
    void sendText(const QString& text);
    // Input from the user, encoded the way the program asked for (see
    // TerminalScreen), in order with the bytes sent.
    void sendKey(TerminalScreen::Key key, int mods);
    void sendChar(char32_t ch, int mods);
    void startPaste();
    void endPaste();
    void mouseMove(int row, int col, int mods);
    void mouseButton(int button, bool pressed, int mods);
    void focusChanged(bool in);
    // Bytes taken as if the program had printed them (tests, messages of
    // the terminal itself).
    void feed(const QByteArray& bytes);

    // The screen as last handed over by the terminal's thread, for views
    // and tests.
    const TerminalSnapshot& screen() const { return m_snapshot; }
    // Resizes the emulation and the pseudo-terminal (the program gets
    // SIGWINCH); screen() has the new size at once, its cells follow.
    void resize(int rows, int cols);
    int shellPid() const;
    int ptyFd() const;
    std::optional<int> exitCode() const { return m_exitCode; }

    // The launch of `command` in the environment `base` (normally the clean
    // environment of the tools), with the AI tools at `tools` (absolute
    // paths of executables) first on the shell's PATH.
    static Launch launchFor(const std::optional<QString>& command, const QMap<QString, QString>& base,
                            const QStringList& tools = toolPaths());
    // The AI tools the program found (absolute paths of `claude` and
    // `codex`). A login profile may set PATH without their folders; every
    // terminal started afterwards with a command puts the folder of each
    // tool the shell does not find as it is at the front of PATH once the
    // profile has run, just before the command. The shell that takes over
    // after the command, and a plain shell, are login shells with the
    // profile's own PATH. Only for shells of the sh family and fish; others
    // run the command as it is. GUI thread.
    static void setToolPaths(const QStringList& tools);
    static QStringList toolPaths();
    // The environment of the tools' processes that start() begins with.
    static QMap<QString, QString> toolEnvironment();
    // Control characters other than LF and tab removed.
    static QString typable(const QString& text);

signals:
    void runningChanged(bool running);
    void titleChanged(const QString& title);
    // The screen changed; a view repaints (coalesced on its side).
    void screenChanged();
    // The child process ended and was reaped.
    void finished(int exitCode);
    // The program rang the bell (the AI tools do when they finish or wait).
    void bellRang();
    // askForKeyboard() was called.
    void keyboardAsked();

private:
    void takeHandOver();
    void childGone();
    void checkChild();
    void ended(int status);

    const QString m_sessionId;
    QUuid m_uid = QUuid::createUuid();
    bool m_running = false;
    std::optional<QDeadlineTimer> m_keyboardUntil;
    bool m_started = false;
    QString m_title;
    QString m_folder;
    std::optional<QString> m_command;
    QString m_name;
    QString m_shell;
    QDateTime m_startedAt = QDateTime::currentDateTime();
    std::optional<int> m_exitCode;

    std::unique_ptr<Pty> m_pty;
    TerminalSnapshot m_snapshot;
    TerminalWorker::HandOver m_handOver; // the buffers of the next one
    uint64_t m_resizes = 0;
    uint64_t m_drains = 0;
    std::optional<int> m_reapedStatus; // waiting for the terminal's last output
    bool m_gone = false;
    QTimer* m_childTimer = nullptr;
    // Last: its thread stops first, before anything it reports to goes.
    std::unique_ptr<TerminalWorker> m_worker;
};
