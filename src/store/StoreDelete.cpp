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

#include "store/Rescan.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "workspace/Trash.h"

namespace {

// How long the deletion waits for a backup pass that holds the archive
// (a first pass copying gigabytes takes seconds). Past it the files are
// moved all the same: the Trash keeps them, at worst a pass copies one back
// and the session reappears.
constexpr int kArchiveWaitMs = 30 * 1000;

bool safeComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(u'\0'));
}

// The record may come from a scan cache file edited by hand: a relative
// path that is empty or climbs out of its root would name the archive
// itself or a file elsewhere.
bool safeRelPath(const QString& relPath)
{
    if (relPath.isEmpty())
        return false;
    const QStringList parts = relPath.split(u'/');
    for (const QString& part : parts)
        if (!safeComponent(part))
            return false;
    return true;
}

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
    if (!safeRelPath(session.relPath)) {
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
    if (!safeComponent(session.projectDir) || !safeComponent(session.id)) {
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

void Store::deleteSession(const SessionInfo& session)
{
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
    QtConcurrent::run(&m_fileWork, [paths = where.paths, unnamed] {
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
    }).then(this, [self, id = session.id](bool failed) {
        // The continuation runs inside this call when the moves ended before
        // it was attached; the end is told from the event loop, once the
        // store below has forgotten the session.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, failed] {
                if (!self)
                    return;
                self->m_deleting.remove(id);
                // A rescan that began before the files went may still list them.
                if (self->m_loading)
                    self->m_deletedDuringRescan.insert(id);
                if (failed)
                    self->postWarning(tr_("No se pudo mover a la papelera todo lo de esta sesión."));
                Q_EMIT self->deletionFinished(id);
            },
            Qt::QueuedConnection);
    });

    if (m_org.remove(session.id) > 0)
        announce(&Store::orgChanged);
    save();

    if (m_sessions.removeIf([&](const SessionInfo& s) { return s.id == session.id; }) > 0) {
        m_list.index().retain(m_sessions);
        announce(&Store::sessionsChanged);
    }

    // Whatever its path key.
    m_cache.removeIf([&](const ScanCacheMap::iterator& it) { return it->id == session.id; });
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
    m_sessions.removeIf([&](const SessionInfo& s) { return gone(s.id); });
    m_list.index().retain(m_sessions);
    writeCache();
    announce(&Store::sessionsChanged); // comes back here with nothing left to drop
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
