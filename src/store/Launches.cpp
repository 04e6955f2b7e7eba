// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Launches.h"

#include <QFileInfo>
#include <QSet>

#include "catalogue/Paths.h"
#include "launch/ForgottenFolders.h"
#include "launch/LaunchFile.h"
#include "launch/PendingMatch.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"
#include "store/Notices.h"
#include "store/TerminalRegistry.h"
#include "terminals/TerminalSession.h"

Launches::Launches(Notices& notices, TerminalRegistry& registry, QObject* parent)
    : QObject(parent), m_notices(notices), m_registry(registry)
{
    connect(&registry, &TerminalRegistry::heldReplaced, this, &Launches::replaceHeld);
}

bool Launches::contains(const PendingSession* pending) const
{
    return pending && m_pending.contains(pending);
}

void Launches::replaceHeld(const QObject* old, TerminalSession* now)
{
    for (PendingSession* p : std::as_const(m_pending)) {
        if (static_cast<QObject*>(p->terminal()) == old)
            p->setTerminal(now);
    }
}

void Launches::savePending()
{
    QList<LaunchRecord> records;
    records.reserve(m_pending.size());
    for (const PendingSession* p : m_pending)
        records << p->record();
    if (const Result<void> saved = PendingSession::saveRecords(records); !saved)
        m_notices.postWarning(saved.error());
}

void Launches::loadPending()
{
    const QList<PendingSession*> old = std::exchange(m_pending, {});
    for (const LaunchRecord& r : LaunchFile::load())
        m_pending << new PendingSession(r, parent());
    qDeleteAll(old);
    Q_EMIT pendingChanged();
}

void Launches::track(const LaunchRecord& record, TerminalSession* terminal)
{
    auto* p = new PendingSession(record, parent());
    m_registry.adopt(terminal);
    p->setTerminal(terminal);
    m_pending.prepend(p);
    savePending();
    Q_EMIT pendingChanged();
}

void Launches::addPending(PendingSession* pending)
{
    pending->setParent(parent());
    m_registry.adopt(pending->terminal());
    m_pending.prepend(pending);
    savePending();
    Q_EMIT pendingChanged();
}

void Launches::removePending(const QString& id)
{
    bool removed = false;
    for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending[i]->id() == id) {
            m_pending.takeAt(i)->deleteLater();
            removed = true;
        }
    }
    if (!removed)
        return;
    savePending();
    Q_EMIT pendingChanged();
}

void Launches::recoverOrphanFolders(const QList<SessionInfo>& sessions, const QList<SmartRunner*>& smart)
{
    // 10,000 sessions work in a few hundred folders: a folder already held
    // is only looked up, not copied into the set again.
    QSet<QString> used;
    for (const SessionInfo& s : sessions)
        if (!used.contains(s.cwd))
            used.insert(s.cwd);
    // Folders whose launch the user dropped stay out until a listed session
    // works there, or until they are gone (one made again under that name
    // is a new folder); then they are forgotten.
    QStringList forgotten = ForgottenFolders::load();
    if (forgotten.removeIf([&](const QString& f) { return used.contains(f) || !QFileInfo(f).isDir(); }) > 0) {
        // Left in the file, a gone folder made again under its name would
        // stay out of the recovery: the user is told.
        if (const Result<void> saved = ForgottenFolders::save(forgotten); !saved)
            m_notices.postWarning(saved.error());
    }
    for (const QString& f : std::as_const(forgotten))
        used.insert(f);
    for (const PendingSession* p : std::as_const(m_pending))
        used.insert(p->record().cwd);
    // A launch still being made has no pending entry yet.
    for (const QString& f : std::as_const(m_preparing))
        used.insert(f);
    QSet<QString> smartFolders;
    for (const SmartRunner* r : smart)
        smartFolders.insert(r->session().cwd);
    const QList<PendingMatch::Orphan> orphans =
        PendingMatch::orphans(Paths::home() + QLatin1String("/quorvantel"), used, smartFolders);
    if (orphans.isEmpty())
        return;
    for (const PendingMatch::Orphan& o : orphans) {
        LaunchRecord r;
        r.name = o.name;
        r.cwd = o.path;
        r.source = Source::claude;
        r.started = o.created;
        m_pending << new PendingSession(r, parent());
    }
    savePending();
    Q_EMIT pendingChanged();
}
