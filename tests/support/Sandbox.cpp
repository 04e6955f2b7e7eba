// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sandbox.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace {
const Sandbox* g_current = nullptr;

// Variables of the developer's or the runner's own environment that would
// lead the AI tools or git past the throw-away home: to the real tool
// folders, a real account (and the network), or the repository whose hook
// runs the tests.
constexpr const char* kHostOnly[] = {
    "CODEX_HOME",
    "CLAUDE_CONFIG_DIR",
    "ANTHROPIC_API_KEY",
    "ANTHROPIC_AUTH_TOKEN",
    "ANTHROPIC_BASE_URL",
    "CLAUDE_CODE_OAUTH_TOKEN",
    "OPENAI_API_KEY",
    "OPENAI_BASE_URL",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
};
} // namespace

Sandbox::Sandbox() : m_dir(QDir::tempPath() + QLatin1String("/qv-test-XXXXXX"))
{
    layOut();
    if (!g_current)
        g_current = this;
}

Sandbox::~Sandbox()
{
    endLeftovers();
    if (g_current == this) {
        g_current = m_replaced;
        if (m_replaced)
            m_replaced->apply();
    }
}

void Sandbox::layOut() const
{
    for (const QString& d : {home(), support(), config(), data(), runtime()})
        QDir().mkpath(d);
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(gitConfig(),
              "[user]\n\tname = Quorvantel Test\n\temail = test@quorvantel.invalid\n[init]\n\tdefaultBranch = main\n");
}

namespace {

// Gives every folder below `path` (itself included) back its owner's bits.
void openUp(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
        return;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    for (auto it = std::filesystem::directory_iterator(path, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        openUp(it->path());
}

QByteArray linkOf(const QByteArray& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
}

} // namespace

void Sandbox::renew() const
{
    endLeftovers();
    // Names are bytes (a test may leave some that are no UTF-8), and folders
    // a test took the write or search bits from would keep their contents.
    const std::filesystem::path top(QFile::encodeName(root()).toStdString());
    openUp(top);
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(top, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    for (const std::filesystem::path& entry : entries)
        std::filesystem::remove_all(entry, error);
    layOut();
}

QList<int> Sandbox::leftovers() const
{
    QList<int> found;
    const QByteArray inside = QFile::encodeName(root()) + '/';
    const QByteArray homeEntry = "HOME=" + QFile::encodeName(home());
    const pid_t self = ::getpid();
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = name.toInt(&number);
        if (!number || pid == self)
            continue;
        const QByteArray proc = "/proc/" + name.toLatin1();
        const bool lies = linkOf(proc + "/exe").startsWith(inside) || linkOf(proc + "/cwd").startsWith(inside);
        bool homed = false;
        if (!lies) {
            QFile environ(QString::fromLatin1(proc + "/environ"));
            if (environ.open(QIODevice::ReadOnly))
                homed = environ.readAll().split('\0').contains(homeEntry);
        }
        if (lies || homed)
            found.append(pid);
    }
    return found;
}

void Sandbox::endLeftovers() const
{
    const pid_t ownGroup = ::getpgrp();
    for (int round = 0; round < 50; ++round) {
        const QList<int> left = leftovers();
        if (left.isEmpty())
            return;
        for (const int pid : left) {
            const pid_t group = ::getpgid(pid);
            if (group > 1 && group != ownGroup)
                ::kill(-group, SIGKILL);
            ::kill(pid, SIGKILL);
        }
        // A killed process no longer counts once it is a zombie (its
        // parent reaps it).
        QThread::msleep(20);
    }
}

void Sandbox::apply() const
{
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("QUORVANTEL_HOME", QFile::encodeName(home()));
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(support()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
    qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(gitConfig()));
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home() + QLatin1String("/.cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home() + QLatin1String("/.local/state")));
    qputenv("TMPDIR", QFile::encodeName(root()));
    for (const char* name : kHostOnly)
        qunsetenv(name);
    if (g_current != this) {
        m_replaced = g_current;
        g_current = this;
    }
}

QStringList Sandbox::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("QUORVANTEL_HOME"), home());
    env.insert(QStringLiteral("QUORVANTEL_SUPPORT"), support());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), gitConfig());
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QLatin1String("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home() + QLatin1String("/.local/state"));
    for (const char* name : kHostOnly)
        env.remove(QString::fromLatin1(name));
    return env.toStringList();
}

const Sandbox& Sandbox::current()
{
    return *g_current;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ProcessRun runProcess(const QString& program, const QStringList& args, const QStringList& extraEnv, int timeoutMs,
                      const QString& workingDirectory)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QStringList env = Sandbox::current().environment();
    env.removeIf([](const QString& e) {
        return e.startsWith(QLatin1String("DISPLAY=")) || e.startsWith(QLatin1String("WAYLAND_DISPLAY="))
               || e.startsWith(QLatin1String("QT_QPA_PLATFORM="));
    });
    for (const QString& e : extraEnv) {
        const QString key = e.section(u'=', 0, 0) + u'=';
        env.removeIf([&](const QString& x) { return x.startsWith(key); });
        env.append(e);
    }
    p.setEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
