// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"
#include "launch/LaunchRecord.h"

class Notices;
class PendingSession;
class SmartRunner;
class TerminalRegistry;
class TerminalSession;

// The launches that wait for their session to be listed (lanzadas.json), in
// list order, newest first, and the project folders of launches still being
// made. The launches belong to this piece's parent (the store); their
// terminals to the registry's. GUI thread.
class Launches final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Launches)

public:
    Launches(Notices& notices, TerminalRegistry& registry, QObject* parent);

    const QList<PendingSession*>& pending() const { return m_pending; }
    bool contains(const PendingSession* pending) const;
    // Reads lanzadas.json, replacing the list.
    void loadPending();
    // A launch with its running terminal (adopted), at the front.
    void track(const LaunchRecord& record, TerminalSession* terminal);
    // Inserts a launch at the front (session creation).
    void addPending(PendingSession* pending);
    void removePending(const QString& id); // by id; writes lanzadas.json
    void savePending();                    // a failed write leaves the warning notice
    // Folders of the default base folder that no session, launch, smart
    // session or launch in the making works in become launches of their own.
    void recoverOrphanFolders(const QList<SessionInfo>& sessions, const QList<SmartRunner*>& smart);
    // A launch whose record or terminal changed in place.
    void announce() { Q_EMIT pendingChanged(); }

    // A launch being made works in `folder` until done().
    void preparing(const QString& folder) { m_preparing << folder; }
    void done(const QString& folder) { m_preparing.removeOne(folder); }

Q_SIGNALS:
    void pendingChanged();

private:
    // A terminal replaced (or gone, `now` null) in the registry is replaced
    // in the launches that run it.
    void replaceHeld(const QObject* old, TerminalSession* now);

    Notices& m_notices;
    TerminalRegistry& m_registry;
    QList<PendingSession*> m_pending;
    // Project folders of launches being made (on the pool), which orphan
    // recovery must not take meanwhile.
    QStringList m_preparing;
};
