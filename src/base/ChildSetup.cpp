// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ChildSetup.h"

#include <cerrno>
#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Closes every descriptor from `first` on except `keep`; async-signal-safe.
void closeFrom(int first, int keep, long maxFd)
{
    // With `keep` right at `first` there is no range below it (an empty
    // range would fail and send us down the slow loop).
    if (keep < first) {
        if (::syscall(SYS_close_range, unsigned(first), ~0U, 0) == 0)
            return;
    } else if ((keep == first || ::syscall(SYS_close_range, unsigned(first), unsigned(keep - 1), 0) == 0)
               && ::syscall(SYS_close_range, unsigned(keep + 1), ~0U, 0) == 0) {
        return;
    }
    for (long fd = first; fd < maxFd; ++fd) {
        if (fd != keep)
            ::close(int(fd));
    }
}

[[noreturn]] void fail(int reportFd, ChildSetup::Step step)
{
    const ChildSetup::Report report{int(step), errno};
    (void)!::write(reportFd, &report, sizeof report);
    ::_exit(127);
}

} // namespace

void ChildSetup::execChild(const Exec& exec)
{
    ::setpgid(0, 0);
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (::dup2(exec.stdinFd, 0) < 0 || ::dup2(exec.stdoutFd, 1) < 0 || ::dup2(exec.stderrFd, 2) < 0)
        fail(exec.reportFd, Step::Redirect);
    // Nothing else of ours reaches the program. The report descriptor stays
    // open until exec succeeds, when it closes by itself.
    closeFrom(3, exec.reportFd, exec.maxFd);
    if (exec.workingDirectory && exec.workingDirectory[0] != '\0' && ::chdir(exec.workingDirectory) != 0)
        fail(exec.reportFd, Step::WorkingDirectory);
    ::execve(exec.program, exec.argv, exec.envp);
    fail(exec.reportFd, Step::Exec);
}
