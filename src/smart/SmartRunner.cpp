// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartRunner.h"

#include <algorithm>

#include <QFile>
#include <QProcess>

#include "base/FileIO.h"
#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"

SmartRunner::SmartRunner(SmartSession session, QObject* parent) : QObject(parent), m_session(std::move(session)) {}

SmartRunner::~SmartRunner() = default;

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

void SmartRunner::terminateProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
}

QString SmartRunner::folder()
{
    return Paths::support() + QLatin1String("/inteligente");
}

bool SmartRunner::save() const
{
    if (!SmartSession::isValidId(m_session.id))
        return false;
    const QString path = folder() + QLatin1Char('/') + m_session.id + QLatin1String(".json");
    return FileIO::saveAtomically(path, encodeSmartSession(m_session)).ok();
}

QList<SmartRunner*> SmartRunner::loadAll(QObject* parent)
{
    QList<SmartSession> sessions;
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
            const Result<QByteArray> data = FileIO::readAll(folder() + QLatin1Char('/') + name);
            if (!data)
                continue;
            if (std::optional<SmartSession> s = decodeSmartSession(*data))
                sessions << std::move(*s);
        }
    }
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SmartSession& a, const SmartSession& b) { return a.created > b.created; });
    QList<SmartRunner*> runners;
    runners.reserve(sessions.size());
    for (SmartSession& s : sessions)
        runners << new SmartRunner(std::move(s), parent);
    return runners;
}
