// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs one outside program to completion, the way every outside program of
// the system is run: in a process group of its own, with signal dispositions
// reset, standard input from the null device (or a given text), output read
// through pipes, and a time-out that stops the whole group (SIGTERM, then
// SIGKILL after a grace). A grandchild that keeps the output pipe open does
// not hold the caller past the deadline. The I/O loop is ChildProcess's.
//
// Blocking: call it from a worker thread, never from the GUI thread.
namespace Spawn {

enum class Output {
    Merged,     // standard output and error through one pipe, into `output`
    Separate,   // standard output into `output`, error into `errorOutput`
    StdoutOnly, // standard output into `output`, error to the null device
    Discard,    // both to the null device
};

struct Options
{
    QString program; // absolute path, or a name looked up on PATH
    QStringList arguments;
    // Complete environment as KEY=VALUE entries; unset = this process's own.
    std::optional<QStringList> environment;
    QString workingDirectory; // empty = this process's
    int timeoutMs = 30000;    // <= 0: no time-out
    // At the time-out the group gets SIGTERM, and SIGKILL once this much
    // later it still runs; 0 kills it at once.
    int graceMs = 0;
    Output output = Output::Merged;
    std::optional<QByteArray> input;       // written to standard input, then closed
    qint64 outputLimit = 64 * 1024 * 1024; // bytes kept per stream; the rest is read and dropped
    // After the program itself ended, how long to keep reading output that
    // a lingering grandchild may still write before the group is killed.
    int lingerMs = 200;
};

struct Outcome
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false; // ended by a signal
    int exitCode = -1;    // valid when started && !crashed && !timedOut
    int signal = 0;
    QByteArray output;
    QByteArray errorOutput;
    QString error; // why it could not be started

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    // The exit code, 128 + n after signal n, 124 after the time-out.
    int status() const;
};

Outcome run(const Options& options);

// The executable `name` resolves to on `path` (a PATH-style list), or empty.
QString findExecutable(const QString& name, const QString& path);

} // namespace Spawn
