// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/Pty.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include "base/ExecStrings.h"
#include "base/L10n.h"
#include "base/UniqueFd.h"

Pty::~Pty()
{
    closeMaster();
}

Result<void> Pty::start(const Options& options)
{
    // Everything the child needs is prepared before the fork: after it only
    // async-signal-safe calls are made.
    const QByteArray program = QFile::encodeName(options.program);
    const QByteArray directory = QFile::encodeName(options.directory);
    ExecStrings argv(QStringList{options.argv0.isEmpty() ? options.program : options.argv0} + options.arguments);
    ExecStrings envp(options.environment);
    const QByteArray failure = tr_("No se pudo iniciar %1: ").arg(options.program).toUtf8();
    const QByteArray noFolder = tr_("No se pudo entrar en la carpeta %1: ").arg(options.directory).toUtf8();

    struct winsize size
    {
    };
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return Error{tr_("No se pudo crear el terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    if (pid == 0) {
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close_range(3, ~0U, 0);
        // The terminal speaks UTF-8: the line discipline's erase removes a
        // whole character, not one byte of it.
        struct termios modes
        {
        };
        if (::tcgetattr(0, &modes) == 0) {
            modes.c_iflag |= IUTF8;
            ::tcsetattr(0, TCSANOW, &modes);
        }
        // Never run the program in our own folder instead of the one asked
        // for: a tool started there would work on the wrong files.
        if (!directory.isEmpty() && ::chdir(directory.constData()) != 0) {
            const char* reason = std::strerror(errno);
            writeAll(2, noFolder.constData(), size_t(noFolder.size()));
            writeAll(2, reason, std::strlen(reason));
            writeAll(2, "\r\n", 2);
            ::_exit(127);
        }
        ::execve(program.constData(), argv.data(), envp.data());
        const int error = errno;
        writeAll(2, failure.constData(), size_t(failure.size()));
        const char* reason = std::strerror(error);
        writeAll(2, reason, std::strlen(reason));
        writeAll(2, "\r\n", 2);
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    m_fd = master;
    m_pid = pid;
    m_reaped = false;
    return {};
}

void Pty::resize(int rows, int cols)
{
    if (m_fd < 0)
        return;
    struct winsize size
    {
    };
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(m_fd, TIOCSWINSZ, &size);
}

pid_t Pty::foregroundGroup() const
{
    if (m_fd < 0)
        return -1;
    return ::tcgetpgrp(m_fd);
}

void Pty::closeMaster()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::optional<int> Pty::reap()
{
    if (m_pid <= 0 || m_reaped)
        return std::nullopt;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return std::nullopt;
    m_reaped = true;
    if (r < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
