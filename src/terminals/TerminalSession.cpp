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
#include <QTimer>

#include "base/Pools.h"
#include "catalogue/CleanEnv.h"
#include "catalogue/Paths.h"
#include "terminals/DropText.h"
#include "terminals/ProcessInfo.h"
#include "terminals/Pty.h"
#include "terminals/TerminalScreen.h"

namespace {

// Lines of scroll-back a terminal keeps.
constexpr int kScrollbackLines = 10000;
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
    : QObject(parent), m_sessionId(sessionId), m_snapshot(24, 80, kScrollbackLines)
{
    m_shell = resolveShell(toolEnvironment());
    // The thread's reports become calls on this object's thread; one
    // hand-over waits at a time, so one call per hand-over.
    TerminalWorker::Events events;
    events.handedOver = [this] {
        QMetaObject::invokeMethod(this, &TerminalSession::takeHandOver, Qt::QueuedConnection);
    };
    events.bell = [this] { QMetaObject::invokeMethod(this, &TerminalSession::bellRang, Qt::QueuedConnection); };
    events.gone = [this] { QMetaObject::invokeMethod(this, &TerminalSession::childGone, Qt::QueuedConnection); };
    m_worker =
        std::make_unique<TerminalWorker>(m_snapshot.rows(), m_snapshot.cols(), kScrollbackLines, std::move(events));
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
    options.rows = m_snapshot.rows();
    options.cols = m_snapshot.cols();
    const Result<void> started = m_pty->start(options);
    if (!started) {
        // Shown in the terminal itself, the way a failed program would.
        feed(started.error().toUtf8() + "\r\n");
        m_running = true;
        emit runningChanged(true);
        return;
    }
    m_worker->attach(m_pty->fd());
    // The shell may end while a program it left behind keeps the terminal
    // open; the child is looked for now and then as well.
    m_childTimer = new QTimer(this);
    m_childTimer->setInterval(250);
    connect(m_childTimer, &QTimer::timeout, this, &TerminalSession::checkChild);
    m_childTimer->start();
    m_running = true;
    emit runningChanged(true);
}

void TerminalSession::takeHandOver()
{
    if (!m_worker->take(m_handOver))
        return;
    // A frame made before the emulation took the size asked for last keeps
    // the size shown.
    m_snapshot.take(m_handOver.frame, m_handOver.resized != m_resizes);
    if (m_snapshot.title() != m_title) {
        m_title = m_snapshot.title();
        emit titleChanged(m_title);
    }
    if (m_snapshot.takeChanged())
        emit screenChanged();
    if (m_reapedStatus && m_handOver.drained == m_drains)
        ended(*m_reapedStatus);
}

void TerminalSession::childGone()
{
    if (m_gone)
        return;
    m_gone = true;
    checkChild();
    if (m_childTimer && m_pty && !m_pty->reaped())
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
    // Output still buffered in the terminal is shown before the end.
    m_reapedStatus = *status;
    m_worker->drain(++m_drains);
}

void TerminalSession::ended(int status)
{
    m_reapedStatus.reset();
    m_exitCode = status;
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
    emit finished(status);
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
    m_worker->send(bytes.toStdString());
}

void TerminalSession::sendKey(TerminalScreen::Key key, int mods)
{
    m_worker->post([key, mods](TerminalScreen& s) { s.sendKey(key, mods); });
}

void TerminalSession::sendChar(char32_t ch, int mods)
{
    m_worker->post([ch, mods](TerminalScreen& s) { s.sendChar(ch, mods); });
}

void TerminalSession::startPaste()
{
    m_worker->post([](TerminalScreen& s) { s.startPaste(); });
}

void TerminalSession::endPaste()
{
    m_worker->post([](TerminalScreen& s) { s.endPaste(); });
}

void TerminalSession::mouseMove(int row, int col, int mods)
{
    m_worker->post([row, col, mods](TerminalScreen& s) { s.mouseMove(row, col, mods); });
}

void TerminalSession::mouseButton(int button, bool pressed, int mods)
{
    m_worker->post([button, pressed, mods](TerminalScreen& s) { s.mouseButton(button, pressed, mods); });
}

void TerminalSession::focusChanged(bool in)
{
    m_worker->post([in](TerminalScreen& s) { s.focusChanged(in); });
}

void TerminalSession::feed(const QByteArray& bytes)
{
    m_worker->post([bytes](TerminalScreen& s) { s.feed(bytes.constData(), size_t(bytes.size())); });
}

void TerminalSession::resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    // The first size is passed on even when it is the one the terminal has:
    // it also lets a started terminal parse its program's first output.
    if (rows == m_snapshot.rows() && cols == m_snapshot.cols() && m_resizes > 0)
        return;
    m_snapshot.setSize(rows, cols);
    m_worker->resize(rows, cols, ++m_resizes);
}

int TerminalSession::shellPid() const
{
    return m_pty ? m_pty->pid() : -1;
}

int TerminalSession::ptyFd() const
{
    return m_pty ? m_pty->fd() : -1;
}
