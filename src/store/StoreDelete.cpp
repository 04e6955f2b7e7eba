// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting a session: its terminal, its files and everything the store
// keeps of it.
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "store/Rescan.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/PathComponent.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "workspace/Trash.h"

namespace {

// How long the deletion waits for a backup pass that holds the archive
// (a first pass copying gigabytes takes seconds). Past it the files are
// moved all the same: the Trash keeps them, at worst a pass copies one back
// and the session reappears.
constexpr int kArchiveWaitMs = 30 * 1000;

struct Locations
{
    QStringList paths;    // in the order they are moved
    bool complete = true; // false when some could not be named safely
};

// The archive copy, the tool's file, then for Claude the folders named
// after the session in the archive's and in the tool's project folder.
Locations locations(const SessionInfo& session)
{
    Locations out;
    if (!PathComponent::isSafeRelative(session.relPath)) {
        out.complete = false;
        return out;
    }
    const QString archive = Paths::archive();
    switch (session.source) {
    case Source::claude:
        out.paths << archive + u'/' + session.relPath;
        break;
    case Source::codex:
        out.paths << archive + QLatin1String("/codex/sessions/") + session.relPath;
        break;
    case Source::chatgpt:
        out.paths << archive + QLatin1String("/chatgpt/") + session.relPath;
        return out;
    }
    const std::optional<QString> origin = originRoot(session.source);
    if (origin)
        out.paths << *origin + u'/' + session.relPath;
    if (session.source != Source::claude)
        return out;
    if (!PathComponent::isSafe(session.projectDir) || !PathComponent::isSafe(session.id)) {
        out.complete = false;
        return out;
    }
    const QString folder = session.projectDir + u'/' + session.id;
    out.paths << archive + u'/' + folder;
    if (origin && QFileInfo(*origin).isDir())
        out.paths << *origin + u'/' + folder;
    return out;
}

} // namespace

void Store::deleteSession(const SessionInfo& listed)
{
    // A copy: the caller may hand over a record of the list itself, which
    // the removal below moves.
    const SessionInfo session = listed;
    // The terminal first, so no tool writes into the files as they go.
    if (TerminalSession* terminal = m_terminals.value(session.id))
        close(terminal);

    // Under the archive lock, so a backup pass neither copies a tool
    // file back into the archive between two moves nor lists half of them.
    // The lock may be held by a backup pass for seconds: the moves run on
    // the pool and the warning comes when they end, while the store forgets
    // the session now.
    const Locations where = locations(session);
    const bool unnamed = !where.complete;
    m_deleting.insert(session.id);
    QPointer<Store> self(this);
    Futures::whenDone(QtConcurrent::run(&m_fileWork,
                                        [paths = where.paths, unnamed] {
                                            bool failed = unnamed;
                                            (void)Backup::withArchiveLock(
                                                [&] {
                                                    for (const QString& path : paths) {
                                                        if (QFileInfo::exists(path) && !Trash::move(path))
                                                            failed = true;
                                                    }
                                                },
                                                kArchiveWaitMs);
                                            return failed;
                                        }),
                      this, [self, id = session.id](bool failed) {
                          if (!self)
                              return;
                          self->m_deleting.remove(id);
                          // A rescan that began before the files went may still list them.
                          if (self->m_loading)
                              self->m_deletedDuringRescan.insert(id);
                          if (failed)
                              self->postWarning(tr_("No se pudo mover a la papelera todo lo de esta sesión."));
                          Q_EMIT self->deletionFinished(id);
                      });

    if (m_org.remove(session.id) > 0)
        Q_EMIT orgChanged();
    save();

    // Whatever its path key.
    m_cache.removeIf([&](const ScanCacheMap::iterator& it) { return it->id == session.id; });
    ++m_cacheGeneration;
    if (m_sessions.removeIf([&](const SessionInfo& s) { return s.id == session.id; }) > 0) {
        m_list.index().retain(m_sessions);
        SessionChanges changes;
        changes.removed << session.id;
        Q_EMIT changedSessions(changes);
        Q_EMIT sessionsChanged();
    }
    writeCache();

    // A rescan running now may have listed the files before they went;
    // what it publishes is cleaned as it does.
    if (m_loading)
        m_deletedDuringRescan.insert(session.id);
    connect(this, &Store::sessionsChanged, this, &Store::forgetDeletedAgain, Qt::UniqueConnection);
    connect(this, &Store::rescanFinished, this, &Store::rescanPublished, Qt::UniqueConnection);
}

void Store::writeCache()
{
    // A failed write is left for the next rescan, which writes the cache
    // again; the cache in memory is already right.
    const QString path = Paths::cacheFile();
    m_cacheFileStamp =
        FileIO::saveAtomically(path, ScanCache::encode(m_cache)).ok() ? Rescan::fileStamp(path) : QByteArray();
}

void Store::forgetDeletedAgain()
{
    if (m_deletedDuringRescan.isEmpty() && m_deleting.isEmpty())
        return;
    const auto gone = [this](const QString& id) {
        return m_deletedDuringRescan.contains(id) || m_deleting.contains(id);
    };
    const qsizetype dropped = m_cache.removeIf([&](const ScanCacheMap::iterator& it) { return gone(it->id); });
    if (dropped == 0)
        return;
    ++m_cacheGeneration;
    SessionChanges changes;
    m_sessions.removeIf([&](const SessionInfo& s) {
        if (!gone(s.id))
            return false;
        if (!changes.removed.contains(s.id))
            changes.removed << s.id;
        return true;
    });
    m_list.index().retain(m_sessions);
    writeCache();
    if (!changes.isEmpty())
        Q_EMIT changedSessions(changes);
    Q_EMIT sessionsChanged(); // comes back here with nothing left to drop
}

void Store::rescanPublished()
{
    // The files went before any later rescan listed them.
    m_deletedDuringRescan.clear();
    if (m_importing) {
        // The rescan let go of the flag the import holds.
        m_rescanDuringImport = false;
        m_refreshAfterRescan = false; // the import's own rescan follows
        setLoading(true);
        setProgress(tr_("Importando ChatGPT…"));
        return;
    }
    const bool afterImport = std::exchange(m_refreshAfterImport, false);
    if (std::exchange(m_refreshAfterRescan, false) || afterImport)
        refresh();
}
