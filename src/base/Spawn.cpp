// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "base/ChildSetup.h"
#include "base/ExecStrings.h"
#include "base/L10n.h"
#include "base/UniqueFd.h"

extern char** environ;

namespace {

QString pathOf(const std::optional<QStringList>& env)
{
    if (!env)
        return QString::fromLocal8Bit(qgetenv("PATH"));
    for (const QString& e : *env) {
        if (e.startsWith(QLatin1String("PATH=")))
            return e.mid(5);
    }
    return {};
}

void drain(int fd, QByteArray& into, qint64 limit, bool& open)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            const qint64 room = limit < 0 ? n : qMax<qint64>(0, limit - into.size());
            into.append(buf, qsizetype(qMin<qint64>(n, room)));
            continue;
        }
        if (n == 0)
            open = false;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            open = false;
        return;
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

} // namespace

QString Spawn::findExecutable(const QString& name, const QString& path)
{
    if (name.contains(u'/')) {
        // Made absolute here: the child changes to its working folder before
        // exec, where a relative path would name another file or none.
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    const QStringList dirs = path.split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        // A relative entry would be looked up from the child's working
        // folder (often the user's project), not from ours: passed over.
        if (!dir.startsWith(u'/'))
            continue;
        const QString candidate = dir + u'/' + name;
        const QFileInfo fi(candidate);
        if (fi.isFile() && fi.isExecutable())
            return candidate;
    }
    return {};
}

Spawn::Outcome Spawn::run(const Options& options)
{
    Outcome out;
    const QString program = findExecutable(options.program, pathOf(options.environment));
    if (program.isEmpty()) {
        out.error = tr_("No se encontró el programa %1").arg(options.program);
        return out;
    }

    ExecStrings argv;
    argv.add(QFile::encodeName(program));
    for (const QString& a : options.arguments)
        argv.add(a.toLocal8Bit());
    char** cargv = argv.data();

    ExecStrings envp;
    char** cenv = environ;
    if (options.environment) {
        for (const QString& e : *options.environment)
            envp.add(e.toLocal8Bit());
        cenv = envp.data();
    }
    const QByteArray exe = QFile::encodeName(program);
    const QByteArray cwd = QFile::encodeName(options.workingDirectory);

    UniqueFd outR, outW, errR, errW, inR, inW;
    const bool wantOut = options.output != Output::Discard;
    const bool wantErr = options.output == Output::Separate;
    if ((wantOut && !makePipe(outR, outW)) || (wantErr && !makePipe(errR, errW))
        || (options.input && !makePipe(inR, inW))) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    // An exec failure is reported through this pipe; it closes on exec.
    UniqueFd execR, execW;
    if (!makePipe(execR, execW)) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }

    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    const pid_t pid = ::fork();
    if (pid < 0) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        if (nullFd >= 0)
            ::close(nullFd);
        return out;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        ChildSetup::Exec exec;
        exec.stdinFd = options.input ? inR.fd : nullFd;
        exec.stdoutFd = wantOut ? outW.fd : nullFd;
        exec.stderrFd = wantErr ? errW.fd : (options.output == Output::Merged ? outW.fd : nullFd);
        exec.reportFd = execW.fd;
        exec.workingDirectory = cwd.constData();
        exec.program = exe.constData();
        exec.argv = cargv;
        exec.envp = cenv;
        exec.maxFd = maxFd;
        ChildSetup::execChild(exec);
    }

    // Parent. Also set the group from here, so a kill right after fork
    // already reaches it.
    ::setpgid(pid, pid);
    if (nullFd >= 0)
        ::close(nullFd);
    outW.reset();
    errW.reset();
    inR.reset();
    execW.reset();

    ChildSetup::Report report;
    if (::read(execR.fd, &report, sizeof report) == ssize_t(sizeof report)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        out.error = tr_("No se pudo iniciar %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(report.error)));
        return out;
    }
    out.started = true;

    for (int fd : {outR.fd, errR.fd, inW.fd}) {
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    const qint64 start = monotonicMs();
    const qint64 deadline = options.timeoutMs > 0 ? start + options.timeoutMs : -1;
    bool outOpen = outR.fd >= 0, errOpen = errR.fd >= 0;
    qsizetype written = 0;
    const QByteArray input = options.input.value_or(QByteArray());
    if (inW.fd >= 0 && input.isEmpty())
        inW.reset();
    bool exited = false;
    int status = 0;
    qint64 exitedAt = -1;
    // A pidfd turns readable when the program ends, so its exit wakes the
    // poll below at once; without one (old kernels) the loop notices it at
    // the next 50 ms slice.
    UniqueFd exitFd(int(::syscall(SYS_pidfd_open, pid, 0)));

    for (;;) {
        if (!exited) {
            // Noticed without reaping: the group id stays ours until the
            // kill below.
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                exited = true;
                exitedAt = monotonicMs();
            }
        }
        if (exited && !outOpen && !errOpen)
            break;
        const qint64 now = monotonicMs();
        if (deadline >= 0 && now >= deadline) {
            out.timedOut = !exited;
            break;
        }
        if (exited && now - exitedAt >= options.lingerMs)
            break;

        pollfd fds[4];
        int n = 0;
        if (!exited && exitFd.fd >= 0)
            fds[n++] = {exitFd.fd, POLLIN, 0};
        if (outOpen)
            fds[n++] = {outR.fd, POLLIN, 0};
        if (errOpen)
            fds[n++] = {errR.fd, POLLIN, 0};
        if (inW.fd >= 0)
            fds[n++] = {inW.fd, POLLOUT, 0};
        // Short slices: the exit of the program is noticed by waitpid.
        int wait = 50;
        if (deadline >= 0)
            wait = int(qBound<qint64>(0, deadline - now, qint64(50)));
        ::poll(fds, nfds_t(n), wait);

        if (outOpen)
            drain(outR.fd, out.output, options.outputLimit, outOpen);
        if (errOpen)
            drain(errR.fd, out.errorOutput, options.outputLimit, errOpen);
        if (inW.fd >= 0) {
            const ssize_t w = writeWithoutSigpipe(inW.fd, input.constData() + written, size_t(input.size() - written));
            if (w > 0)
                written += w;
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size())
                inW.reset();
        }
    }

    // Whatever is left of the group (the program on a time-out, grandchildren
    // that outlived it) is killed, then the program is reaped.
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out.timedOut) {
        out.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        out.crashed = true;
        out.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        out.exitCode = WEXITSTATUS(status);
    }
    return out;
}
