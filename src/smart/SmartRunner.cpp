// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartRunner.h"

#include <algorithm>
#include <mutex>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QProcess>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/CleanEnv.h"
#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"
#include "smart/Router.h"
#include "smart/SmartEvents.h"
#include "workspace/Git.h"

namespace {

// The niceness of the background versions.
constexpr int utilityNice = 10;

} // namespace

// Where the reader thread and the background version post their results:
// the runner while it exists. A call is posted under the lock, so the runner
// cannot go away in between; calls posted to it and not yet run are dropped
// by Qt when it is destroyed.
struct SmartRunner::Mailbox
{
    std::mutex lock;
    SmartRunner* target = nullptr;

    template <typename F>
    void post(F&& call)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (target)
            QMetaObject::invokeMethod(
                target, [r = target, c = std::forward<F>(call)] { c(r); }, Qt::QueuedConnection);
    }
};

SmartRunner::SmartRunner(SmartSession session, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->target = this;
}

SmartRunner::~SmartRunner()
{
    std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->target = nullptr;
}

void SmartRunner::setSession(const SmartSession& session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

void SmartRunner::setProcess(QProcess* process)
{
    if (m_process == process)
        return;
    m_process = process;
    Q_EMIT processChanged();
}

void SmartRunner::stop()
{
    if (m_run)
        m_run->terminate();
}

void SmartRunner::terminateProcess()
{
    stop();
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
}

void SmartRunner::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

Engine SmartRunner::engine(Route route) const
{
    return route == Route::complex ? m_session.complex : m_session.simple;
}

TurnUsage SmartRunner::claudeUsage(const QJsonObject& event)
{
    return SmartEvents::claudeUsage(event);
}

QStringList SmartRunner::arguments(const QString& prompt, const Engine& engine) const
{
    const bool autonomous = m_session.autonomous;
    QStringList a;
    if (engine.source == Source::claude) {
        a << QStringLiteral("-p") << prompt << QStringLiteral("--output-format") << QStringLiteral("stream-json")
          << QStringLiteral("--verbose") << QStringLiteral("--permission-mode")
          << (autonomous ? QStringLiteral("bypassPermissions") : QStringLiteral("acceptEdits"));
        if (!engine.model.isEmpty())
            a << QStringLiteral("--model") << engine.model;
        if (!m_session.claudeSessionIds.isEmpty())
            a << QStringLiteral("--resume") << m_session.claudeSessionIds.constLast();
        return a;
    }
    const QString sandbox = autonomous ? QStringLiteral("danger-full-access") : QStringLiteral("workspace-write");
    if (m_session.codexThreadId) {
        a << QStringLiteral("exec") << QStringLiteral("resume") << QStringLiteral("--json")
          << QStringLiteral("--skip-git-repo-check") << QStringLiteral("-c")
          << QStringLiteral("sandbox_mode=\"%1\"").arg(sandbox);
    } else {
        a << QStringLiteral("exec") << QStringLiteral("--json") << QStringLiteral("--skip-git-repo-check")
          << QStringLiteral("-s") << sandbox;
    }
    if (!engine.model.isEmpty())
        a << QStringLiteral("-m") << engine.model;
    if (m_session.codexThreadId)
        a << *m_session.codexThreadId;
    a << prompt;
    return a;
}

bool SmartRunner::send(const QString& text, std::optional<Route> force)
{
    const QString request = text.trimmed();
    if (request.isEmpty())
        return false;
    // A run that is still starting counts as running: its turn is the last.
    if (m_running || m_run)
        return false;

    auto [route, reason] = Router::classify(request, SmartTurns::previousRoute(m_session));
    if (force) {
        route = *force;
        reason = tr_("elegido por ti");
    }
    const Engine chosen = engine(route);
    const std::optional<QString> context = sharedContext(chosen.source);

    SmartTurn turn;
    turn.prompt = request;
    turn.route = route;
    turn.reason = reason;
    turn.engine = chosen;
    turn.sharedContext = context.has_value();
    m_session.turns << turn;
    const qsizetype index = m_session.turns.size() - 1;
    Q_EMIT sessionChanged();
    saveChanges();

    SmartProcess::Launch launch;
    launch.tool = chosen.source == Source::claude ? QStringLiteral("claude") : QStringLiteral("codex");
    launch.arguments = arguments(context.value_or(QString()) + request, chosen);
    launch.environment = CleanEnv::entries(CleanEnv::forTools());
    launch.workingDirectory = m_session.cwd;

    const std::shared_ptr<Mailbox> box = m_mailbox;
    const Source source = chosen.source;
    SmartProcess::Callbacks calls;
    calls.missing = [box, index, source] {
        box->post([index, source](SmartRunner* r) { r->toolMissing(index, source); });
    };
    calls.failed = [box, index](const QString& reason) {
        box->post([index, reason](SmartRunner* r) { r->launchFailed(index, reason); });
    };
    calls.started = [box] { box->post([](SmartRunner* r) { r->toolStarted(); }); };
    calls.events = [box, index, source](const QList<QJsonObject>& events) {
        box->post([events, source, index](SmartRunner* r) { r->handleEvents(events, source, index); });
    };
    calls.finished = [box, index](int status, const QString& errText) {
        box->post([index, status, errText](SmartRunner* r) { r->finish(index, status, errText); });
    };
    m_run = SmartProcess::start(std::move(launch), std::move(calls), m_timing);
    setRunning(true);
    return true;
}

bool SmartRunner::retryStronger()
{
    if (m_running || m_run)
        return false;
    if (const std::optional<QString> text = SmartTurns::retryText(m_session))
        return send(*text, Route::complex);
    return false;
}

void SmartRunner::closeAtOnce(qsizetype index, const QString& output)
{
    m_run.reset();
    setRunning(false);
    if (index < 0 || index >= m_session.turns.size())
        return;
    SmartTurn& turn = m_session.turns[index];
    turn.output = output;
    turn.failed = true;
    turn.finished = true;
    Q_EMIT sessionChanged();
    saveChanges();
}

void SmartRunner::toolMissing(qsizetype index, Source source)
{
    closeAtOnce(index, tr_("%1 no está instalado en este equipo.").arg(SmartTurns::toolName(source)));
}

void SmartRunner::launchFailed(qsizetype index, const QString& reason)
{
    closeAtOnce(index, reason);
}

void SmartRunner::toolStarted()
{
    setRunning(true);
}

void SmartRunner::handleEvents(const QList<QJsonObject>& events, Source source, qsizetype index)
{
    for (const QJsonObject& event : events) {
        if (SmartEvents::handle(m_session, event, source, index))
            Q_EMIT sessionChanged();
    }
}

void SmartRunner::finish(qsizetype index, int status, const QString& errText)
{
    m_run.reset();
    setRunning(false);
    if (!SmartTurns::close(m_session, index, status, errText))
        return;
    Q_EMIT sessionChanged();
    saveChanges();
    if (!SmartTurns::versionsAfterTurns(m_session))
        return;
    const QString cwd = m_session.cwd;
    // A session without a folder has nothing to version; git would take the
    // program's own working folder instead.
    if (cwd.isEmpty() || !QFileInfo(cwd).isDir())
        return;
    const QString message = SmartTurns::versionMessage(m_session, m_session.turns.at(index));
    const std::shared_ptr<Mailbox> box = m_mailbox;
    // The versions pool's one thread, at a lower priority that git
    // inherits; nothing waits for it. Versions run one after the other, so
    // that one turn's version never finds the repository locked by the
    // previous one's.
    Pools::start(Pools::versions(), [box, cwd, message] {
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), utilityNice);
        Git::initIfNeeded(cwd);
        const bool made = Git::snapshot(cwd, message);
        box->post([made](SmartRunner* r) { Q_EMIT r->versionFinished(made); });
    });
}

QString SmartRunner::folder()
{
    return Paths::support() + QLatin1String("/inteligente");
}

bool SmartRunner::save() const
{
    if (!SmartSession::isValidId(m_session.id))
        return false;
    const QString name = m_fileName.isEmpty() ? m_session.id + QLatin1String(".json") : m_fileName;
    const QString path = folder() + QLatin1Char('/') + name;
    return FileIO::saveAtomically(path, encodeSmartSession(m_session)).ok();
}

void SmartRunner::saveChanges()
{
    if (!save())
        Q_EMIT saveFailed();
}

QList<SmartRunner*> SmartRunner::loadAll(QObject* parent)
{
    struct Loaded
    {
        SmartSession session;
        QString fileName;
        QDateTime modified;
    };
    QList<Loaded> loaded;
    // The file system's order, which decides ties of `created`. Only files
    // (or links to files) are opened: a named pipe would wait for a writer.
    if (const auto entries = DirWalk::list(QFile::encodeName(folder()))) {
        for (const DirWalk::Entry& entry : *entries) {
            if (entry.kind != DirWalk::Kind::file)
                continue;
            const QString name = QFile::decodeName(entry.name);
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot <= 0 || QStringView(name).mid(dot + 1) != QLatin1String("json"))
                continue;
            const QString path = folder() + QLatin1Char('/') + name;
            const Result<QByteArray> data = FileIO::readAll(path);
            if (!data)
                continue;
            if (std::optional<SmartSession> s = decodeSmartSession(*data))
                loaded << Loaded{std::move(*s), name, QFileInfo(path).lastModified()};
        }
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const Loaded& a, const Loaded& b) { return a.session.created > b.session.created; });
    // One runner per session id: the newest copy. Equal creation times (a
    // copied file) go by the later modification.
    QHash<QString, qsizetype> byId;
    QList<Loaded> kept;
    for (Loaded& l : loaded) {
        const auto seen = byId.constFind(l.session.id);
        if (seen == byId.cend()) {
            byId.insert(l.session.id, kept.size());
            kept << std::move(l);
            continue;
        }
        Loaded& first = kept[*seen];
        if (first.session.created == l.session.created && l.modified > first.modified)
            first = std::move(l);
    }
    QList<SmartRunner*> runners;
    runners.reserve(kept.size());
    for (Loaded& l : kept) {
        auto* runner = new SmartRunner(std::move(l.session), parent);
        runner->m_fileName = l.fileName;
        runners << runner;
    }
    return runners;
}
