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
    if (TerminalSession* terminal = terminals().value(session.id))
        close(terminal);

    // Under the archive lock, so a backup pass neither copies a tool
    // file back into the archive between two moves nor lists half of them.
    // The lock may be held by a backup pass for seconds: the moves run on
    // the pool and the warning comes when they end, while the store forgets
    // the session now.
    const Locations where = locations(session);
    const bool unnamed = !where.complete;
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
                          self->m_catalogue->deleted(id);
                          if (failed)
                              self->postWarning(tr_("No se pudo mover a la papelera todo lo de esta sesión."));
                          Q_EMIT self->deletionFinished(id);
                      });

    m_orgBook->forget(session.id);
    // The list and the cache (both written); a rescan that listed the
    // files before they went has them taken out as it publishes.
    m_catalogue->forgetDeleting(session.id);
}

void Store::rescanPublished()
{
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
