// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// One outside program from fork to reaping: the child set up by ChildSetup
// (own process group, default signal dispositions, the three standard
// descriptors, nothing else inherited), then the one I/O loop that reads its
// output pipes as they fill, writes its input, notices its end through a
// pidfd, stops it at a time-out or on request, and kills what is left of its
// group once it ended. `Spawn` (run to completion) and `SmartProcess` (a
// tool's event stream) are built on it.
//
// Stopping is always the same: SIGTERM to the group, then SIGKILL once the
// grace has passed (at once without a grace). A program ended by signal n
// reports status 128 + n, the way a shell does.
//
// run() blocks: call it from a worker thread. terminate() may be called from
// any thread at any time, also before run() started the program.
class ChildProcess final
{
public:
    enum class Stream {
        Pipe,       // read through a pipe of its own
        IntoOutput, // standard error only: into the output pipe
        Null,       // the null device
    };

    struct Command
    {
        QString program;                        // absolute path
        QList<QByteArray> arguments;            // after the program's own name, already encoded
        std::optional<QStringList> environment; // KEY=VALUE entries; unset = this process's own
        QString workingDirectory;               // empty = this process's
        Stream output = Stream::Pipe;
        Stream error = Stream::Pipe;
        std::optional<QByteArray> input; // written to standard input, then closed; unset: null device
    };

    struct Timing
    {
        int timeoutMs = 0; // <= 0: no time-out
        int graceMs = 0;   // between SIGTERM and SIGKILL, at a time-out
        // After the program itself ended, how long output is still read that
        // a program it left behind may write before the group is killed.
        int lingerMs = 200;
    };

    // Called on the thread of run() with each piece read.
    struct Readers
    {
        std::function<void(QByteArrayView)> output;
        std::function<void(QByteArrayView)> error;
    };

    struct Outcome
    {
        bool started = false;
        int startStep = 0;      // ChildSetup::Step of a failed start
        int startError = 0;     // errno of a failed start
        bool timedOut = false;  // the time-out came before the program ended
        bool signalled = false; // ended by a signal
        int signal = 0;
        int exitCode = -1; // valid when it exited by itself

        // The exit status, 128 + n after signal n, 124 after a time-out.
        int status() const;
    };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program, calls `started` once it runs (before any output is
    // read), and returns when it ended and its output was read.
    Outcome run(const Command& command, const Timing& timing, const Readers& readers,
                const std::function<void()>& started = {});

    // Asks the program and its group to end: SIGTERM now (or as soon as the
    // program started), SIGKILL if it still runs `graceMs` later. Only the
    // first request counts.
    void terminate(int graceMs);

private:
    bool setRunning(int pid);
    void clearPid();
    std::optional<qint64> killDue() const;

    mutable std::mutex m_lock;
    int m_pid = 0;        // the group id while it can still be signalled
    qint64 m_killAt = -1; // monotonic ms when SIGKILL is due, -1 none asked
};
