// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"
#include "store/Org.h"
#include "store/Status.h"

class Notices;
class OrgWriter;

// The user's organisation data of every session (organizacion.json): read
// whole at start, or not at all when the file is damaged (the first write,
// made at once, then sets it aside). A plain edit is written at once, so no
// view shows one the disk refused; typed edits, renames, the store's own
// edits and deletions are shown at once and written by the organisation
// writer's thread, in order; a refused write posts the warning. GUI thread.
class OrgBook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrgBook)

public:
    OrgBook(Notices& notices, QObject* parent = nullptr);
    // Waits for the last write.
    ~OrgBook() override;

    const OrgMap& org() const { return m_org; }
    Org orgFor(const QString& sessionId) const { return m_org.value(sessionId); }
    QStringList allTags() const;
    Status effectiveStatus(const SessionInfo& session) const;

    // An edit written at once; an edit the disk refused is taken back (and
    // the warning posted): whether it was kept.
    bool setOrg(const QString& sessionId, const Org& org);
    // An edit made keystroke by keystroke ("Notas", "Siguiente paso"): taken
    // and announced at once, written on the writer's thread in order, the
    // newest state last. A refused write posts the warning and keeps the
    // text.
    void setOrgTyped(const QString& sessionId, const Org& org);
    // The new name (already the custom name to keep, empty for none) is
    // shown at once and written on the writer's thread; when the disk
    // refuses it, the name shown before comes back and the warning is
    // posted.
    void rename(const QString& sessionId, const QString& name);
    // An edit the store makes on its own (a launch's name and status once
    // its session is listed): shown at once and written on the writer's
    // thread; when the disk refuses it, what it changed comes back (unless
    // changed again since) and the warning is posted.
    void adjust(const QString& sessionId, const Org& org);
    // A resumed or opened session is en curso, unless the user chose a
    // status other than pendiente; written as adjust() does.
    void markActive(const QString& sessionId);
    // Forgets a session's data (a deletion), written on the writer's
    // thread; a refused write posts the warning.
    void forget(const QString& sessionId);
    // Returns once every typed write handed over is on disk (or refused).
    void waitForOrgWrites();
    // Writes the organisation data; a failure is posted as a warning.
    [[nodiscard]] bool save();

Q_SIGNALS:
    // One session's data changed; sent before orgChanged.
    void edited(const QString& sessionId);
    void orgChanged();

private:
    // The fields an edit not yet on disk changed, with their values before
    // it (one bit per field, in Org's order).
    struct TakeBack
    {
        Org before;
        quint8 fields = 0;
    };
    // Hands `org` over to the writer; refused, the fields it changes from
    // the data now held come back.
    void writeTakingBack(const QString& sessionId, const Org& org);
    void handOverTyped();
    void handOverChanged();
    OrgWriter& orgWriter();
    void takeBackRefused();
    void announce(const QString& sessionId);
    // Every change of the data goes through these, so the tags in use are
    // worked out again only after an edit that changed a session's tags.
    void put(const QString& sessionId, const Org& org);
    bool drop(const QString& sessionId);

    Notices& m_notices;
    OrgMap m_org;
    // Every tag in use, sorted; none until asked for after a tag changed.
    mutable std::optional<QStringList> m_tags;
    bool m_fileDamaged = false;
    std::unique_ptr<OrgWriter> m_writer;
    // Typed changes not yet handed to the writer: they go over once the
    // writer holds nothing, so a keystroke does not hand over each.
    bool m_typedDirty = false;
    // The sessions whose data changed since the writer last took changes
    // (kept only while there is a writer): the writer holds its own copy of
    // the data and is handed just these.
    QSet<QString> m_changed;
    // Edits not yet confirmed on disk, with what each changed: those in the
    // snapshot being written and those made since.
    QHash<QString, TakeBack> m_writing;
    // The number the writer gives the snapshot handed over last.
    quint64 m_handedOver = 0;
    // The writer's refusals answered so far.
    quint64 m_refusedSeen = 0;
    QHash<QString, TakeBack> m_waiting;
};
