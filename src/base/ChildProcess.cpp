// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ChildProcess.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "base/ChildSetup.h"
#include "base/ExecStrings.h"
#include "base/UniqueFd.h"

extern char** environ;

namespace {

constexpr int timedOutStatus = 124;
constexpr int signalStatusBase = 128;

// Reads what the pipe holds now, handing each piece on. Returns false once
// the pipe is closed (or broken).
bool drain(int fd, const std::function<void(QByteArrayView)>& reader)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (reader)
                reader(QByteArrayView(buf, qsizetype(n)));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Writes to the program's input without the process-wide SIGPIPE that a
// program which ended (or closed its input) unread would raise: that signal
// would end this whole process. The write fails with EPIPE instead. SIGPIPE
// from a write is sent to the writing thread, so blocking it here and taking
// it back before unblocking leaves every other thread untouched.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t n = ::write(fd, data, size);
    const int err = errno;
    if (n < 0 && err == EPIPE && !alreadyPending) {
        const timespec zero{};
        while (::sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = err;
    return n;
}

void setNonBlocking(int fd)
{
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

int ChildProcess::Outcome::status() const
{
    if (timedOut)
        return timedOutStatus;
    if (signalled)
        return signalStatusBase + signal;
    return exitCode;
}

void ChildProcess::terminate(int graceMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_killAt >= 0)
        return;
    m_killAt = monotonicMs() + qMax(0, graceMs);
    if (m_pid > 0)
        ::kill(-m_pid, SIGTERM);
}

bool ChildProcess::setRunning(int pid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pid = pid;
    if (m_killAt < 0)
        return true;
    ::kill(-pid, SIGTERM);
    return false;
}

void ChildProcess::clearPid()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pid = 0;
}

std::optional<qint64> ChildProcess::killDue() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_killAt < 0)
        return std::nullopt;
    return m_killAt;
}

ChildProcess::Outcome ChildProcess::run(const Command& command, const Timing& timing, const Readers& readers,
                                        const std::function<void()>& started)
{
    Outcome out;

    const QByteArray exe = QFile::encodeName(command.program);
    ExecStrings argv;
    argv.add(exe);
    for (const QByteArray& a : command.arguments)
        argv.add(a);
    char** cargv = argv.data();
    ExecStrings envp;
    char** cenv = environ;
    if (command.environment) {
        for (const QString& e : *command.environment)
            envp.add(e.toLocal8Bit());
        cenv = envp.data();
    }
    const QByteArray cwd = QFile::encodeName(command.workingDirectory);

    const auto failed = [&out](int step) {
        out.startStep = step;
        out.startError = errno;
        return out;
    };
    UniqueFd outR, outW, errR, errW, inR, inW, execR, execW;
    const bool wantOut = command.output == Stream::Pipe;
    const bool wantErr = command.error == Stream::Pipe;
    if ((wantOut && !makePipe(outR, outW)) || (wantErr && !makePipe(errR, errW))
        || (command.input && !makePipe(inR, inW))
        // An exec failure is reported through this pipe; it closes on exec.
        || !makePipe(execR, execW))
        return failed(int(ChildSetup::Step::Exec));
    UniqueFd nullFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nullFd.fd < 0)
        return failed(int(ChildSetup::Step::Redirect));
    const long maxFd = ::sysconf(_SC_OPEN_MAX);

    const pid_t pid = ::fork();
    if (pid < 0)
        return failed(int(ChildSetup::Step::Exec));
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        ChildSetup::Exec exec;
        exec.stdinFd = command.input ? inR.fd : nullFd.fd;
        exec.stdoutFd = wantOut ? outW.fd : nullFd.fd;
        exec.stderrFd = wantErr ? errW.fd : (command.error == Stream::IntoOutput && wantOut ? outW.fd : nullFd.fd);
        exec.reportFd = execW.fd;
        exec.workingDirectory = cwd.constData();
        exec.program = exe.constData();
        exec.argv = cargv;
        exec.envp = cenv;
        exec.maxFd = maxFd;
        ChildSetup::execChild(exec);
    }

    // Parent. The group is set from here as well, so a signal right after
    // the fork already reaches it.
    ::setpgid(pid, pid);
    nullFd.reset();
    outW.reset();
    errW.reset();
    inR.reset();
    execW.reset();

    ChildSetup::Report report;
    ssize_t got = 0;
    do
        got = ::read(execR.fd, &report, sizeof report);
    while (got < 0 && errno == EINTR);
    execR.reset();
    if (got == ssize_t(sizeof report)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        out.startStep = report.step;
        out.startError = report.error;
        return out;
    }
    out.started = true;
    setRunning(int(pid));
    if (started)
        started();

    setNonBlocking(outR.fd);
    setNonBlocking(errR.fd);
    setNonBlocking(inW.fd);
    const QByteArray input = command.input.value_or(QByteArray());
    if (inW.fd >= 0 && input.isEmpty())
        inW.reset();
    qsizetype written = 0;

    const qint64 deadline = timing.timeoutMs > 0 ? monotonicMs() + timing.timeoutMs : -1;
    bool outOpen = outR.fd >= 0, errOpen = errR.fd >= 0;
    bool exited = false, killed = false;
    qint64 exitedAt = -1;
    // A pidfd turns readable when the program ends, so its exit wakes the
    // poll at once; without one (old kernels) the loop notices it at the
    // next slice.
    UniqueFd exitFd(int(::syscall(SYS_pidfd_open, pid, 0)));

    for (;;) {
        if (!exited) {
            // Noticed without reaping: the group id stays ours until the
            // status is taken below.
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                exited = true;
                exitedAt = monotonicMs();
            }
        }
        if (exited && !outOpen && !errOpen)
            break;
        qint64 now = monotonicMs();
        if (exited && now - exitedAt >= timing.lingerMs)
            break; // something the program left behind holds the pipes: stop reading
        if (!exited && deadline >= 0 && now >= deadline && !out.timedOut) {
            out.timedOut = true;
            terminate(timing.graceMs);
        }
        const std::optional<qint64> killAt = killDue();
        if (!exited && !killed && killAt && now >= *killAt) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }

        pollfd fds[4];
        nfds_t n = 0;
        if (!exited && exitFd.fd >= 0)
            fds[n++] = {exitFd.fd, POLLIN, 0};
        if (outOpen)
            fds[n++] = {outR.fd, POLLIN, 0};
        if (errOpen)
            fds[n++] = {errR.fd, POLLIN, 0};
        if (inW.fd >= 0)
            fds[n++] = {inW.fd, POLLOUT, 0};
        // Short slices: a terminate request from another thread (and the
        // exit, without a pidfd) is noticed at the next one.
        qint64 wait = 50;
        now = monotonicMs();
        if (!exited && deadline >= 0 && !out.timedOut)
            wait = qBound<qint64>(0, deadline - now, wait);
        if (!exited && !killed && killAt)
            wait = qBound<qint64>(0, *killAt - now, wait);
        ::poll(fds, n, int(wait));

        if (outOpen)
            outOpen = drain(outR.fd, readers.output);
        if (errOpen)
            errOpen = drain(errR.fd, readers.error);
        if (inW.fd >= 0) {
            const ssize_t w = writeWithoutSigpipe(inW.fd, input.constData() + written, size_t(input.size() - written));
            if (w > 0)
                written += w;
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size())
                inW.reset();
        }
    }

    // No signal may reach the group once its id can be given to another:
    // whatever is left of it (programs that outlived the program itself) is
    // killed, then the program is reaped.
    clearPid();
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out.timedOut) {
        out.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        out.signalled = true;
        out.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        out.exitCode = WEXITSTATUS(status);
    }
    return out;
}
