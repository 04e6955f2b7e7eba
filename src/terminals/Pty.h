// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <sys/types.h>

#include <QString>
#include <QStringList>

#include "base/Result.h"

// A child process on a new pseudo-terminal (forkpty). The child is the
// leader of a session of its own with the terminal as its controlling
// terminal, gets default signal dispositions and no descriptor of ours
// beyond the three standard ones. The master side is non-blocking.
class Pty
{
public:
    struct Options
    {
        QString program;         // absolute path of the executable
        QStringList arguments;   // after the zeroth
        QString argv0;           // the zeroth argument (a login shell's "-bash")
        QStringList environment; // complete, as KEY=VALUE
        QString directory;
        int rows = 24;
        int cols = 80;
    };

    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Fails only when no pseudo-terminal could be made; a program that
    // cannot be executed, or whose directory cannot be entered, writes its
    // failure on the terminal and exits 127.
    Result<void> start(const Options& options);

    int fd() const { return m_fd; }
    pid_t pid() const { return m_pid; }
    void resize(int rows, int cols);
    // The foreground process group of the terminal, or -1.
    pid_t foregroundGroup() const;
    void closeMaster();

    // The exit status once the child ended (reaps it), else nothing.
    // For a child ended by a signal the status is 128 + the signal.
    std::optional<int> reap();
    bool reaped() const { return m_reaped; }

private:
    int m_fd = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
};
