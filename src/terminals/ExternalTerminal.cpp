// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/ExternalTerminal.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "base/Pools.h"
#include "base/ExecStrings.h"
#include "base/L10n.h"
#include "base/Spawn.h"
#include "base/UniqueFd.h"
#include "settings/Settings.h"

extern char** environ;

namespace {

const QString kFolder = QStringLiteral("{folder}");
const QString kScript = QStringLiteral("{script}");

struct Seams
{
    QMutex mutex;
    std::optional<QString> searchPath;
    ExternalTerminal::Starter starter;
};

Seams& seams()
{
    static Seams s;
    return s;
}

QString searchPath()
{
    {
        QMutexLocker lock(&seams().mutex);
        if (seams().searchPath)
            return *seams().searchPath;
    }
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    return path.isEmpty() ? QStringLiteral("/usr/local/bin:/usr/bin:/bin") : path;
}

// Where `name` is installed: the first executable of that name in an
// absolute folder of `path`, else empty. A relative entry names a folder
// below whatever the current folder is, so it is passed over.
QString installed(const QString& name, const QString& path)
{
    QStringList absolute;
    for (const QString& dir : path.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            absolute.append(dir);
    }
    return Spawn::findExecutable(name, absolute.join(u':'));
}

ExternalTerminal::Starter starter()
{
    QMutexLocker lock(&seams().mutex);
    return seams().starter ? seams().starter : ExternalTerminal::Starter(&ExternalTerminal::startDetached);
}

// Fills the placeholders in one pass, so a path that itself contains
// "{script}" is never expanded again.
QString substitute(const QString& form, const QString& folder, const QString& script)
{
    QString out;
    qsizetype i = 0;
    while (i < form.size()) {
        if (form.mid(i).startsWith(kFolder)) {
            out += folder;
            i += kFolder.size();
        } else if (form.mid(i).startsWith(kScript)) {
            out += script;
            i += kScript.size();
        } else {
            out += form[i];
            ++i;
        }
    }
    return out;
}

const ExternalTerminal::Known* rowNamed(const QString& fileName)
{
    for (const auto& row : ExternalTerminal::known()) {
        if (row.executable == fileName)
            return &row;
    }
    return nullptr;
}

// The row whose forms drive `terminal`: by its file name, else by the file
// name it links to; any other program gets x-terminal-emulator's forms.
const ExternalTerminal::Known& rowFor(const QString& terminal)
{
    const QFileInfo info(terminal);
    if (const auto* row = rowNamed(info.fileName()))
        return *row;
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty()) {
        if (const auto* row = rowNamed(QFileInfo(target).fileName()))
            return *row;
    }
    return ExternalTerminal::known().front();
}

bool attempt(const QString& terminal, const QString& target)
{
    const auto command = ExternalTerminal::commandFor(terminal, target);
    if (!command)
        return false;
    return starter()(*command);
}

// What the intermediate child reports through the pipe.
enum Report : char {
    ExecFailed = 'E', // followed by errno
    Exited = 'X',     // followed by the wait status
    Running = 'R',    // still running at the end of the window
    ForkFailed = 'F',
};

void report(int fd, Report what, int value)
{
    char buf[1 + sizeof(int)];
    buf[0] = char(what);
    __builtin_memcpy(buf + 1, &value, sizeof value);
    writeAll(fd, buf, sizeof buf);
}

} // namespace

const QList<ExternalTerminal::Known>& ExternalTerminal::known()
{
    static const QList<Known> rows = {
        // Every x-terminal-emulator accepts -e; none has a common option for
        // the working folder, so the emulator is started in it.
        {tr_("Terminal predeterminada"), QStringLiteral("x-terminal-emulator"), {}, {QStringLiteral("-e"), kScript}},
        {QStringLiteral("GNOME Terminal"),
         QStringLiteral("gnome-terminal"),
         {QStringLiteral("--working-directory={folder}")},
         {QStringLiteral("--working-directory={folder}"), QStringLiteral("--"), kScript}},
        {QStringLiteral("Konsole"),
         QStringLiteral("konsole"),
         {QStringLiteral("--workdir"), kFolder},
         {QStringLiteral("--workdir"), kFolder, QStringLiteral("-e"), kScript}},
        {QStringLiteral("Xfce Terminal"),
         QStringLiteral("xfce4-terminal"),
         {QStringLiteral("--working-directory={folder}")},
         {QStringLiteral("--working-directory={folder}"), QStringLiteral("-x"), kScript}},
        {QStringLiteral("kitty"),
         QStringLiteral("kitty"),
         {QStringLiteral("--directory"), kFolder},
         {QStringLiteral("--directory"), kFolder, kScript}},
        {QStringLiteral("Alacritty"),
         QStringLiteral("alacritty"),
         {QStringLiteral("--working-directory"), kFolder},
         {QStringLiteral("--working-directory"), kFolder, QStringLiteral("-e"), kScript}},
        {QStringLiteral("WezTerm"),
         QStringLiteral("wezterm"),
         {QStringLiteral("start"), QStringLiteral("--cwd"), kFolder},
         {QStringLiteral("start"), QStringLiteral("--cwd"), kFolder, QStringLiteral("--"), kScript}},
        {QStringLiteral("XTerm"), QStringLiteral("xterm"), {}, {QStringLiteral("-e"), kScript}},
    };
    return rows;
}

QString ExternalTerminal::system()
{
    const QString path = searchPath();
    for (const Known& row : known()) {
        const QString found = installed(row.executable, path);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString ExternalTerminal::app()
{
    const QString chosen = Settings::shared().externalTerminalPath();
    // Only an absolute path: a relative one would name a program in
    // whatever folder is being opened.
    const QFileInfo info(chosen);
    if (!chosen.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable())
        return chosen;
    return system();
}

QStringList ExternalTerminal::choices()
{
    QStringList out;
    const QString first = system();
    if (!first.isEmpty())
        out.append(first);
    const QString path = searchPath();
    for (const Known& row : known()) {
        const QString found = installed(row.executable, path);
        if (!found.isEmpty() && !out.contains(found))
            out.append(found);
    }
    return out;
}

QString ExternalTerminal::displayName(const QString& terminal)
{
    const QString fileName = QFileInfo(terminal).fileName();
    if (const auto* row = rowNamed(fileName))
        return row->name;
    return fileName;
}

std::optional<ExternalTerminal::Command> ExternalTerminal::commandFor(const QString& terminal, const QString& target)
{
    if (terminal.isEmpty() || target.isEmpty())
        return std::nullopt;
    const QFileInfo info(target);
    if (!info.exists())
        return std::nullopt;
    const Known& row = rowFor(terminal);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());

    Command command;
    command.program = terminal;
    if (info.isDir()) {
        command.workingDirectory = absolute;
        for (const QString& form : row.folderArguments)
            command.arguments.append(substitute(form, absolute, QString()));
    } else {
        command.workingDirectory = QDir::cleanPath(info.absolutePath());
        for (const QString& form : row.scriptArguments)
            command.arguments.append(substitute(form, command.workingDirectory, absolute));
    }
    return command;
}

void ExternalTerminal::open(const QString& target)
{
    // Each attempt starts a terminal and watches its start for a moment.
    Pools::start(Pools::children(), [target] {
        if (attempt(app(), target))
            return;
        // Once, with the default terminal, unless that is what just failed.
        const QString fallback = system();
        if (app() != fallback)
            attempt(fallback, target);
    });
}

bool ExternalTerminal::startDetached(const Command& command)
{
    if (!QFileInfo(command.program).isAbsolute())
        return false;
    const QByteArray exe = QFile::encodeName(command.program);
    const QByteArray cwd = QFile::encodeName(command.workingDirectory);
    ExecStrings argv;
    argv.add(exe);
    for (const QString& a : command.arguments)
        argv.add(a.toLocal8Bit());
    char** cargv = argv.data();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }

    // Two forks: the emulator is a grandchild, so it is never left to us to
    // reap and lives on after we end; the child in between watches its first
    // second and reports. Only async-signal-safe calls in the children.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(nullFd);
        return false;
    }
    if (middle == 0) {
        struct sigaction dfl
        {
        };
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        const int out = pipeFds[1];
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
        const pid_t terminal = ::_Fork(); // no fork handlers in a forked child
#else
        const pid_t terminal = ::fork();
#endif
        if (terminal < 0) {
            report(out, ForkFailed, errno);
            ::_exit(0);
        }
        if (terminal == 0) {
            ::setsid();
            for (int s = 1; s < NSIG; ++s)
                ::sigaction(s, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (::dup2(nullFd, 0) < 0 || ::dup2(nullFd, 1) < 0 || ::dup2(nullFd, 2) < 0) {
                report(out, ExecFailed, errno);
                ::_exit(127);
            }
#ifdef SYS_close_range
            // Whatever else we hold open stays with us (the pipe already
            // closes on exec).
            ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
#endif
            if (!cwd.isEmpty() && ::chdir(cwd.constData()) != 0) {
                report(out, ExecFailed, errno);
                ::_exit(127);
            }
            ::execve(exe.constData(), cargv, environ);
            report(out, ExecFailed, errno);
            ::_exit(127);
        }
        for (int waited = 0; waited < ExternalTerminal::startWindowMs; waited += 10) {
            int status = 0;
            const pid_t r = ::waitpid(terminal, &status, WNOHANG);
            if (r == terminal) {
                report(out, Exited, status);
                ::_exit(0);
            }
            if (r < 0 && errno != EINTR)
                break;
            ::poll(nullptr, 0, 10);
        }
        report(out, Running, 0);
        ::_exit(0);
    }

    ::close(pipeFds[1]);
    ::close(nullFd);
    QByteArray reports;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0) {
            reports.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(pipeFds[0]);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }

    bool cameUp = false;
    for (qsizetype i = 0; i + qsizetype(1 + sizeof(int)) <= reports.size(); i += 1 + sizeof(int)) {
        int value = 0;
        __builtin_memcpy(&value, reports.constData() + i + 1, sizeof value);
        switch (reports[i]) {
        case ExecFailed:
        case ForkFailed:
            return false;
        case Exited:
            cameUp = WIFEXITED(value) && WEXITSTATUS(value) == 0;
            break;
        case Running:
            cameUp = true;
            break;
        default:
            return false;
        }
    }
    return cameUp;
}

void ExternalTerminal::setSearchPath(const std::optional<QString>& path)
{
    QMutexLocker lock(&seams().mutex);
    seams().searchPath = path;
}

void ExternalTerminal::setStarter(const Starter& starter)
{
    QMutexLocker lock(&seams().mutex);
    seams().starter = starter;
}
