// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "smart/SmartProcess.h"
#include "smart/SmartSession.h"
#include "smart/SmartTurns.h"

// One smart-mode session at run time: the one live copy of its stored
// session and the tool process of the turn that runs, if any. Lives on the
// GUI thread; every operation is called there. A request becomes a turn,
// its tool runs on a reader thread of its own, every event of the tool's
// stream is folded into the turn as it comes, and the end of the process
// closes the turn, saves the session and takes a project version in the
// background. Only one turn runs at a time.
class SmartRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartRunner)

public:
    explicit SmartRunner(SmartSession session, QObject* parent = nullptr);
    // Does not end a running tool; what its reader still finds is dropped.
    ~SmartRunner() override;

    const SmartSession& session() const { return m_session; }
    void setSession(const SmartSession& session);

    // True from send() until the turn is closed: a run whose tool is still
    // starting counts, so stop() and the views see it at once.
    bool running() const { return m_running; }

    // A process attached from outside (the runner's own tool runs are not
    // QProcesses); terminateProcess() ends it as well.
    QProcess* process() const { return m_process.data(); }
    void setProcess(QProcess* process);

    // Asks the running tool, if any, and what it started to terminate
    // (SIGTERM to its process group); one that does not end within the kill
    // delay is killed. The turn is then closed by the normal end of the run.
    void stop();
    // stop(), and the terminate request to an attached process too: what
    // the application does for every runner when it quits.
    void terminateProcess();

    // Writes the session as inteligente/<id>.json in the support folder,
    // creating the folder; a session whose id could name a path outside that
    // folder is not written. Returns whether the file was written.
    [[nodiscard]] bool save() const;
    // save(), and saveFailed() when the file could not be written: how the
    // runner's own changes and the views' are kept, so a failure is heard of.
    void saveChanges();

    // session.complex for the complex route, session.simple for the simple.
    Engine engine(Route route) const;
    // The argument vector of one run of `engine` with `prompt`.
    QStringList arguments(const QString& prompt, const Engine& engine) const;

    // Starts a turn for `text` (trimmed; nothing for an empty text or while
    // a turn is running or starting). A route given is the user's choice.
    // Whether a turn was made: a caller keeps its draft otherwise.
    bool send(const QString& text, std::optional<Route> force = std::nullopt);
    // Repeats the latest finished simple request on the complex route;
    // whether a turn was made.
    bool retryStronger();

    std::optional<QString> sharedContext(Source source) const { return SmartTurns::sharedContext(m_session, source); }
    SmartTurns::Stats stats() const { return SmartTurns::stats(m_session); }
    static TurnUsage claudeUsage(const QJsonObject& event);

    // How long a stopped tool may take to end before its group is killed.
    void setKillDelay(int ms) { m_timing.killAfterMs = ms; }

    // The folder of the session files: Paths::support() + "/inteligente".
    static QString folder();
    // Every stored session, newest created first (ties keep the listing
    // order), each in a runner; entries that are not files, files that
    // cannot be read or decoded, or whose id is not a valid identifier, are
    // skipped and left as they are.
    // Two files holding one session id: only the newest (latest created,
    // then latest modified) is listed, and its runner saves back to its own
    // file, so the other file is never read again nor written over.
    static QList<SmartRunner*> loadAll(QObject* parent = nullptr);

    struct Mailbox;

Q_SIGNALS:
    void sessionChanged();
    void runningChanged();
    void processChanged();
    // The background version after a turn has ended; `made` when git
    // recorded one.
    void versionFinished(bool made);
    // saveChanges() could not write the session's file: what changed since
    // the last write is lost when the program ends.
    void saveFailed();

private:
    void toolMissing(qsizetype index, Source source);
    void launchFailed(qsizetype index, const QString& reason);
    void toolStarted();
    void handleEvents(const QList<QJsonObject>& events, Source source, qsizetype index);
    void finish(qsizetype index, int status, const QString& errText);
    void closeAtOnce(qsizetype index, const QString& output);
    void setRunning(bool running);

    SmartSession m_session;
    QString m_fileName; // the file it was loaded from; else <id>.json
    bool m_running = false;
    std::shared_ptr<SmartProcess> m_run; // from send until the turn is closed
    QPointer<QProcess> m_process;
    SmartProcess::Timing m_timing;
    std::shared_ptr<Mailbox> m_mailbox;
};
