// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include "smart/SmartSession.h"



// One smart-mode session at run time: the one live copy of its stored
// session and the tool process of the turn that runs, if any.
class SmartRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartRunner)

public:
    explicit SmartRunner(SmartSession session, QObject* parent = nullptr);
    ~SmartRunner() override;

    const SmartSession& session() const { return m_session; }
    void setSession(const SmartSession& session);

    QProcess* process() const { return m_process.data(); }
    void setProcess(QProcess* process);
    // Sends the running tool process, if any, the terminate request
    // (SIGTERM); an idle runner is left alone.
    void terminateProcess();

    // Writes the session as inteligente/<id>.json in the support folder,
    // creating the folder; a session whose id could name a path outside that
    // folder is not written. Returns whether the file was written.
    bool save() const;

    // The folder of the session files: Paths::support() + "/inteligente".
    static QString folder();
    // Every stored session, newest created first (ties keep the listing
    // order), each in a runner; entries that are not files, files that
    // cannot be read or decoded, or whose id is not a valid identifier, are
    // skipped and left as they are.
    static QList<SmartRunner*> loadAll(QObject* parent = nullptr);

Q_SIGNALS:
    void sessionChanged();
    void processChanged();

private:
    SmartSession m_session;
    QPointer<QProcess> m_process;
};
