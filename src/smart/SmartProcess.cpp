// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include "base/ChildSetup.h"
#include "base/ExecStrings.h"
#include "base/L10n.h"
#include "base/UniqueFd.h"
#include "catalogue/ToolCheck.h"
#include "smart/SmartEventLines.h"

namespace {

// The end of the error output kept: far more than the turn ever shows, so a
// tool that writes endlessly to its error stream cannot fill the memory.
constexpr qsizetype errorKept = 1 << 20;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Reads what the pipe holds now. Returns false once the pipe is closed.
bool readSome(int fd, QByteArray& chunk)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            chunk.append(buf, qsizetype(n));
            if (size_t(n) < sizeof buf)
                return true;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

std::shared_ptr<SmartProcess> SmartProcess::start(Launch launch, Callbacks callbacks, Timing timing)
{
    std::shared_ptr<SmartProcess> self(new SmartProcess);
    // The thread holds the run until it ends; nobody joins it.
    std::thread([self, launch = std::move(launch), callbacks = std::move(callbacks), timing] {
        self->run(launch, callbacks, timing);
        self->m_done.store(true);
    }).detach();
    return self;
}

SmartProcess::~SmartProcess() = default;

void SmartProcess::terminate()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_terminateAt < 0)
        m_terminateAt = monotonicMs();
    if (m_pid > 0)
        ::kill(-m_pid, SIGTERM);
}

bool SmartProcess::setRunning(int pid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pid = pid;
    if (m_terminateAt < 0)
        return true;
    ::kill(-pid, SIGTERM);
    return false;
}

void SmartProcess::clearPid()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pid = 0;
}

qint64 SmartProcess::terminatedAt() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_terminateAt;
}

void SmartProcess::run(const Launch& launch, const Callbacks& callbacks, Timing timing)
{
    // The lookup may ask a login shell, which takes its time: here, never on
    // the caller's thread.
    const std::optional<QString> program = ToolCheck::findBinary(launch.tool);
    if (!program) {
        callbacks.missing();
        return;
    }

    ExecStrings argv;
    const QByteArray exe = QFile::encodeName(*program);
    argv.add(exe);
    for (const QString& a : launch.arguments)
        argv.add(a.toUtf8());
    ExecStrings envp(launch.environment);
    char** cargv = argv.data();
    char** cenv = envp.data();
    const QByteArray cwd = QFile::encodeName(launch.workingDirectory);

    UniqueFd outR, outW, errR, errW, execR, execW;
    if (!makePipe(outR, outW) || !makePipe(errR, errW) || !makePipe(execR, execW)) {
        callbacks.failed(tr_("No se pudo iniciar %1: %2").arg(*program, systemError(errno)));
        return;
    }
    UniqueFd nullFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nullFd.fd < 0) {
        callbacks.failed(tr_("No se pudo iniciar %1: %2").arg(*program, systemError(errno)));
        return;
    }
    const long maxFd = ::sysconf(_SC_OPEN_MAX);

    const pid_t pid = ::fork();
    if (pid < 0) {
        callbacks.failed(tr_("No se pudo iniciar %1: %2").arg(*program, systemError(errno)));
        return;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        ChildSetup::Exec exec;
        exec.stdinFd = nullFd.fd;
        exec.stdoutFd = outW.fd;
        exec.stderrFd = errW.fd;
        exec.reportFd = execW.fd;
        exec.workingDirectory = cwd.constData();
        exec.program = exe.constData();
        exec.argv = cargv;
        exec.envp = cenv;
        exec.maxFd = maxFd;
        ChildSetup::execChild(exec);
    }

    // Parent. The group is set from here as well, so a terminate right
    // after the fork already reaches it.
    ::setpgid(pid, pid);
    outW.reset();
    errW.reset();
    execW.reset();
    nullFd.reset();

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
        callbacks.failed(report.step == int(ChildSetup::Step::WorkingDirectory)
                             ? tr_("No se pudo abrir la carpeta del proyecto %1: %2").arg(launch.workingDirectory, systemError(report.error))
                             : tr_("No se pudo iniciar %1: %2").arg(*program, systemError(report.error)));
        return;
    }

    setRunning(int(pid));
    callbacks.started();

    for (int fd : {outR.fd, errR.fd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Readable when the tool ends, so its exit wakes the poll at once.
    UniqueFd exitFd(int(::syscall(SYS_pidfd_open, pid, 0)));

    SmartEventLines lines;
    QByteArray errText;
    bool outOpen = true, errOpen = true, exited = false, killed = false;
    qint64 exitedAt = -1;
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
        const qint64 now = monotonicMs();
        if (exited && now - exitedAt >= timing.lingerMs)
            break; // something the tool left behind holds the pipes: stop reading
        const qint64 asked = terminatedAt();
        if (!exited && !killed && asked >= 0 && now - asked >= timing.killAfterMs) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }

        pollfd fds[3];
        nfds_t n = 0;
        if (!exited && exitFd.fd >= 0)
            fds[n++] = {exitFd.fd, POLLIN, 0};
        if (outOpen)
            fds[n++] = {outR.fd, POLLIN, 0};
        if (errOpen)
            fds[n++] = {errR.fd, POLLIN, 0};
        // Short slices: a terminate request and the exit (without a pidfd)
        // are noticed at the next one.
        ::poll(fds, n, 100);

        if (outOpen) {
            QByteArray chunk;
            outOpen = readSome(outR.fd, chunk);
            if (!chunk.isEmpty()) {
                const QList<QJsonObject> events = lines.feed(chunk);
                if (!events.isEmpty())
                    callbacks.events(events);
            }
        }
        if (errOpen) {
            errOpen = readSome(errR.fd, errText);
            if (errText.size() > 2 * errorKept)
                errText.remove(0, errText.size() - errorKept);
        }
    }
    outR.reset();
    errR.reset();
    if (errText.size() > errorKept)
        errText.remove(0, errText.size() - errorKept);

    // No signal may reach the group once its id can be given to another.
    clearPid();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    callbacks.finished(code, QString::fromUtf8(errText));
}
