// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a forked child does before it becomes the outside program: a process
// group of its own, every signal disposition back to the default and an empty
// signal mask, the three standard descriptors put in place, every other
// descriptor closed (also one another thread opened just now without
// close-on-exec), the working folder, then exec.
//
// Everything in it is async-signal-safe and allocates nothing, so it may run
// between fork and exec in a process with other threads. All it needs is
// prepared before the fork.
namespace ChildSetup {

// Which step failed, the first word of the failure report.
enum class Step : int {
    Exec = 0,
    WorkingDirectory = 1,
    Redirect = 2,
};

// The failure report the child writes to `reportFd`: the step and its errno.
// The report descriptor closes on exec, so a parent that reads end-of-file
// instead knows the program started.
struct Report
{
    int step = 0;
    int error = 0;
};

struct Exec
{
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    int reportFd = -1;                      // the write end, opened with O_CLOEXEC
    const char* workingDirectory = nullptr; // null or empty: unchanged
    const char* program = nullptr;          // the absolute path
    char** argv = nullptr;
    char** envp = nullptr;
    long maxFd = 1024; // sysconf(_SC_OPEN_MAX), taken before the fork
};

// Runs in the child right after fork; never returns. On a failure it writes
// the report and ends with status 127.
[[noreturn]] void execChild(const Exec& exec);

} // namespace ChildSetup
