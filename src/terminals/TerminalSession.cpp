// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalSession.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <clocale>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <locale.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "base/Pools.h"
#include "catalogue/CleanEnv.h"
#include "catalogue/Paths.h"
#include "terminals/DropText.h"
#include "terminals/ProcessInfo.h"
#include "terminals/Pty.h"
#include "terminals/TerminalScreen.h"

namespace {

// Most output parsed in one event-loop turn, by time and by bytes; the
// rest waits for the next turn, so input and painting go on during a flood.
// The byte bound keeps a turn short even when the loop serves the terminal
// twice before a timer or a repaint gets its go.
constexpr qint64 kSliceMs = 8;
constexpr qint64 kSliceBytes = 128 * 1024;
constexpr int kKillDelayMs = 2000;
constexpr int kSubmitDelayMs = 400;
const QByteArray kPasteStart = QByteArrayLiteral("\x1b[200~");
const QByteArray kPasteEnd = QByteArrayLiteral("\x1b[201~");

bool localeExists(const char* name)
{
    locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(nullptr));
    if (!l)
        return false;
    ::freelocale(l);
    return true;
}

QString accountShell()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell && *pw->pw_shell)
        return QString::fromLocal8Bit(pw->pw_shell);
    return {};
}

QString resolveShell(const QMap<QString, QString>& env)
{
    QString shell = env.value(QStringLiteral("SHELL"));
    if (shell.isEmpty())
        shell = accountShell();
    if (shell.isEmpty())
        shell = QStringLiteral("/bin/sh");
    return shell;
}

QString shellQuoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Process groups of stopped terminals, told to hang up and killed if they
// linger. When the program ends before their time has come (quitting right
// after closing terminals), the application's end waits for them up to that
// time and kills what is left, so no job outlives the program.
class Lingering
{
public:
    struct Groups
    {
        std::set<pid_t> groups;
        pid_t session = 0; // the shell's: a group that left it is not touched
        std::chrono::steady_clock::time_point deadline;
    };

    static quint64 add(Groups groups)
    {
        const std::lock_guard lock(mutex());
        const quint64 id = ++next();
        entries().emplace(id, std::move(groups));
        return id;
    }

    // The time has come for `id`: what is left of it is killed.
    static void finish(quint64 id)
    {
        Groups groups;
        {
            const std::lock_guard lock(mutex());
            const auto it = entries().find(id);
            if (it == entries().end())
                return;
            groups = std::move(it->second);
            entries().erase(it);
        }
        kill(groups);
    }

    // The application ends: each waits for its groups to go, up to its time.
    static void finishAll()
    {
        std::map<quint64, Groups> all;
        {
            const std::lock_guard lock(mutex());
            all.swap(entries());
        }
        for (const auto& [id, groups] : all) {
            while (std::chrono::steady_clock::now() < groups.deadline && anyAlive(groups))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(groups);
        }
    }

private:
    static bool anyAlive(const Groups& g)
    {
        return std::any_of(g.groups.cbegin(), g.groups.cend(),
                           [&g](pid_t group) { return ProcessInfo::groupAlive(group, g.session); });
    }
    static void kill(const Groups& g)
    {
        for (const pid_t group : g.groups) {
            if (ProcessInfo::groupAlive(group, g.session))
                ::kill(-group, SIGKILL);
        }
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::map<quint64, Groups>& entries()
    {
        static std::map<quint64, Groups> e;
        return e;
    }
    static quint64& next()
    {
        static quint64 n = 0;
        return n;
    }
};

} // namespace

TerminalSession::TerminalSession(const QString& sessionId, QObject* parent)
    : QObject(parent), m_sessionId(sessionId), m_screen(std::make_unique<TerminalScreen>(24, 80))
{
    m_shell = resolveShell(toolEnvironment());
    m_screen->setOutput([this](const char* data, size_t len) { sendBytes(QByteArray(data, qsizetype(len))); });
    m_screen->setBell([this] { emit bellRang(); });
    m_screen->setTitleChanged([this](const QString& title) {
        if (title == m_title)
            return;
        m_title = title;
        emit titleChanged(title);
    });
}

TerminalSession::~TerminalSession()
{
    stop();
    if (m_pty && !m_pty->reaped() && m_pty->pid() > 0 && !m_pty->reap()) {
        // Reap later, without the session: the child was told to end.
        const pid_t pid = m_pty->pid();
        if (QCoreApplication::instance()) {
            QTimer::singleShot(kKillDelayMs + 500, QCoreApplication::instance(),
                               [pid] { ::waitpid(pid, nullptr, WNOHANG); });
        }
    }
}

QMap<QString, QString> TerminalSession::toolEnvironment()
{
    return CleanEnv::forTools();
}

namespace {

QStringList& knownTools()
{
    static QStringList tools;
    return tools;
}

enum class ShellFamily { posix, fish, other };

ShellFamily familyOf(const QString& shell)
{
    static const QStringList posix{QStringLiteral("sh"),   QStringLiteral("bash"),  QStringLiteral("zsh"),
                                   QStringLiteral("dash"), QStringLiteral("ksh"),   QStringLiteral("ksh93"),
                                   QStringLiteral("mksh"), QStringLiteral("pdksh"), QStringLiteral("ash"),
                                   QStringLiteral("yash")};
    const QString name = QFileInfo(shell).fileName();
    if (posix.contains(name))
        return ShellFamily::posix;
    if (name == QLatin1String("fish"))
        return ShellFamily::fish;
    return ShellFamily::other;
}

// The commands that put the tools' folders in front of PATH, in the
// shell's own language; empty when there is nothing to add or the shell
// speaks another one. The first tool ends up first.
QString pathCommands(ShellFamily family, const QStringList& tools)
{
    QString out;
    for (qsizetype i = tools.size() - 1; i >= 0; --i) {
        const QFileInfo tool(tools.at(i));
        if (!tool.isAbsolute() || tool.fileName().isEmpty())
            continue;
        const QString folder = shellQuoted(tool.path());
        if (family == ShellFamily::posix) {
            // Left alone when the profile's PATH already finds that very
            // executable.
            out += QLatin1String("[ \"$(command -v ") + shellQuoted(tool.fileName()) + QLatin1String(")\" = ")
                   + shellQuoted(tool.filePath()) + QLatin1String(" ] || PATH=") + folder
                   + QLatin1String(":\"$PATH\"; ");
        } else if (family == ShellFamily::fish) {
            out += QLatin1String("set -gx PATH ") + folder + QLatin1String(" $PATH; ");
        }
    }
    if (!out.isEmpty() && family == ShellFamily::posix)
        out += QLatin1String("export PATH; ");
    return out;
}

} // namespace

void TerminalSession::setToolPaths(const QStringList& tools)
{
    knownTools() = tools;
}

QStringList TerminalSession::toolPaths()
{
    return knownTools();
}

TerminalSession::Launch TerminalSession::launchFor(const std::optional<QString>& command,
                                                   const QMap<QString, QString>& base, const QStringList& tools)
{
    Launch launch;
    launch.environment = base;
    launch.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    launch.environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (!launch.environment.contains(QStringLiteral("LANG")))
        launch.environment.insert(QStringLiteral("LANG"), localeExists("es_ES.UTF-8") ? QStringLiteral("es_ES.UTF-8")
                                                                                      : QStringLiteral("C.UTF-8"));
    launch.shell = resolveShell(launch.environment);
    if (!launch.environment.contains(QStringLiteral("SHELL")))
        launch.environment.insert(QStringLiteral("SHELL"), launch.shell);
    launch.argv0 = QLatin1Char('-') + QFileInfo(launch.shell).fileName();
    launch.arguments = {QStringLiteral("-l"), QStringLiteral("-i")};
    // Run by the login shell once its profile has set PATH, before the
    // command: the tools the program found are the ones that start.
    const QString path = command ? pathCommands(familyOf(launch.shell), tools) : QString();
    if (command) {
        const QString& run = *command;
        launch.command = run;
        // When the tool ends, for any reason, the same shell takes over as
        // an interactive login shell and the terminal stays usable.
        launch.arguments << QStringLiteral("-c")
                         << path + run + QLatin1String("; exec ") + shellQuoted(launch.shell) + QLatin1String(" -l -i");
    }
    return launch;
}

QString TerminalSession::typable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\t' || (u >= 0x20 && u < 0x7F) || u >= 0xA0)
            out.append(c);
    }
    return out;
}

void TerminalSession::start(const QString& directory, const std::optional<QString>& command,
                            const std::optional<QString>& run)
{
    if (m_started)
        return;
    m_started = true;
    m_folder = directory;
    m_command = command;
    m_startedAt = QDateTime::currentDateTime();

    const Launch launch = launchFor(run ? run : command, toolEnvironment());
    m_shell = launch.shell;
    m_pty = std::make_unique<Pty>();
    Pty::Options options;
    options.program = launch.shell;
    options.arguments = launch.arguments;
    options.argv0 = launch.argv0;
    options.environment = CleanEnv::entries(launch.environment);
    options.directory = directory;
    options.rows = m_screen->rows();
    options.cols = m_screen->cols();
    const Result<void> started = m_pty->start(options);
    if (!started) {
        // Shown in the terminal itself, the way a failed program would.
        const QByteArray message = started.error().toUtf8() + "\r\n";
        m_screen->feed(message.constData(), size_t(message.size()));
        emit screenChanged();
        m_running = true;
        emit runningChanged(true);
        return;
    }
    m_readNotifier = new QSocketNotifier(m_pty->fd(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TerminalSession::readOutput);
    m_writeNotifier = new QSocketNotifier(m_pty->fd(), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TerminalSession::flushInput);
    // The shell may end while a program it left behind keeps the terminal
    // open; the child is looked for now and then as well.
    m_childTimer = new QTimer(this);
    m_childTimer->setInterval(250);
    connect(m_childTimer, &QTimer::timeout, this, &TerminalSession::checkChild);
    m_childTimer->start();
    m_running = true;
    emit runningChanged(true);
}

void TerminalSession::readOutput()
{
    if (!m_pty || m_pty->fd() < 0)
        return;
    QElapsedTimer clock;
    clock.start();
    static thread_local char buffer[1 << 16];
    qint64 taken = 0;
    for (;;) {
        const ssize_t n = ::read(m_pty->fd(), buffer, sizeof buffer);
        if (n > 0) {
            m_screen->feed(buffer, size_t(n));
            taken += n;
            if (clock.elapsed() >= kSliceMs || taken >= kSliceBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or EIO: no process holds the terminal any more.
        if (m_screen->takeChanged())
            emit screenChanged();
        childGone();
        return;
    }
    if (m_screen->takeChanged())
        emit screenChanged();
}

void TerminalSession::childGone()
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    checkChild();
    if (m_childTimer && !m_pty->reaped())
        m_childTimer->setInterval(20);
}

void TerminalSession::checkChild()
{
    if (!m_pty || m_pty->reaped())
        return;
    const std::optional<int> status = m_pty->reap();
    if (!status)
        return;
    m_childTimer->stop();
    m_exitCode = *status;
    // Output still buffered in the terminal is shown before the end.
    if (m_readNotifier && m_readNotifier->isEnabled())
        readOutput();
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
    emit finished(*status);
}

void TerminalSession::stop()
{
    if (!m_running || !m_pty || m_pty->pid() <= 0)
        return;
    m_running = false;
    emit runningChanged(false);

    const pid_t shell = m_pty->pid();
    const pid_t foreground = m_pty->foregroundGroup();
    std::set<pid_t> targets;
    for (const pid_t p : {foreground, shell}) {
        if (p >= 2)
            targets.insert(p);
    }
    // A stopped job (Ctrl+Z) acts on the hangup only once it goes on.
    for (const pid_t group : targets) {
        ::kill(-group, SIGHUP);
        ::kill(-group, SIGCONT);
    }
    if (!m_pty->reaped())
        ::kill(shell, SIGTERM);

    // The shell leads the terminal's session; a group that left it, or whose
    // id was taken by an unrelated program meanwhile, is not killed.
    Lingering::Groups lingering;
    lingering.groups = targets;
    lingering.session = shell;
    lingering.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKillDelayMs);
    const quint64 id = Lingering::add(std::move(lingering));
    if (QCoreApplication::instance()) {
        static const bool atEnd = [] {
            qAddPostRoutine(&Lingering::finishAll);
            return true;
        }();
        Q_UNUSED(atEnd);
        QTimer::singleShot(kKillDelayMs, QCoreApplication::instance(), [id] { Lingering::finish(id); });
    } else {
        Pools::start(Pools::waits(), [id] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kKillDelayMs));
            Lingering::finish(id);
        });
    }
}

bool TerminalSession::busy() const
{
    if (!m_running || !m_pty || m_pty->pid() <= 0 || m_pty->fd() < 0)
        return false;
    const pid_t group = m_pty->foregroundGroup();
    return group > 0 && group != m_pty->pid();
}

void TerminalSession::askForKeyboard()
{
    m_keyboardUntil = QDeadlineTimer(keyboardRequestMs);
    Q_EMIT keyboardAsked();
}

bool TerminalSession::wantsKeyboard() const
{
    return m_keyboardUntil && !m_keyboardUntil->hasExpired();
}

QString TerminalSession::label() const
{
    const QString place = m_folder == Paths::home() ? QStringLiteral("~") : QFileInfo(m_folder).fileName();
    QString what;
    if (!m_name.isEmpty())
        what = m_name;
    else if (!m_command)
        what = QFileInfo(m_shell).fileName();
    else if (m_command->startsWith(QLatin1String("codex")))
        what = QStringLiteral("codex");
    else
        what = QStringLiteral("claude");
    return place + QStringLiteral(" \u2014 ") + what;
}

void TerminalSession::type(const QString& text, bool submit)
{
    sendBytes(kPasteStart + typable(text).toUtf8() + kPasteEnd);
    if (submit)
        QTimer::singleShot(kSubmitDelayMs, this, [this] { sendBytes(QByteArrayLiteral("\r")); });
}

void TerminalSession::insert(const QList<QUrl>& urls)
{
    const QString text = DropText::text(urls);
    if (text.isEmpty())
        return;
    if (m_command && busy())
        sendBytes(kPasteStart + typable(text).toUtf8() + kPasteEnd);
    else
        sendText(text);
    onDropped();
}

void TerminalSession::sendText(const QString& text)
{
    sendBytes(text.toUtf8());
}

void TerminalSession::sendBytes(const QByteArray& bytes)
{
    if (!m_pty || m_pty->fd() < 0 || bytes.isEmpty())
        return;
    m_pendingInput.append(bytes);
    flushInput();
}

void TerminalSession::flushInput()
{
    if (!m_pty || m_pty->fd() < 0) {
        m_pendingInput.clear();
        return;
    }
    while (!m_pendingInput.isEmpty()) {
        const ssize_t n = ::write(m_pty->fd(), m_pendingInput.constData(), size_t(m_pendingInput.size()));
        if (n > 0) {
            m_pendingInput.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        m_pendingInput.clear(); // the terminal is gone
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pendingInput.isEmpty());
}

void TerminalSession::resize(int rows, int cols)
{
    m_screen->resize(rows, cols);
    if (m_pty)
        m_pty->resize(m_screen->rows(), m_screen->cols());
    if (m_screen->takeChanged())
        emit screenChanged();
}

int TerminalSession::shellPid() const
{
    return m_pty ? m_pty->pid() : -1;
}

int TerminalSession::ptyFd() const
{
    return m_pty ? m_pty->fd() : -1;
}
