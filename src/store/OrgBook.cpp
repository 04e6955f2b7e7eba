// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/OrgBook.h"

#include <QDateTime>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "store/Notices.h"
#include "store/OrgFile.h"
#include "store/OrgWriter.h"
#include "store/SessionList.h"

OrgBook::OrgBook(Notices& notices, QObject* parent) : QObject(parent), m_notices(notices)
{
    // Taken in whole or not at all.
    OrgFile::Loaded loaded = OrgFile::load(Paths::orgFile());
    m_org = std::move(loaded.map);
    m_fileDamaged = loaded.damaged;
    // Made now, so it makes its own copy of the data on its thread before
    // any edit comes.
    orgWriter();
}

OrgBook::~OrgBook()
{
    waitForOrgWrites();
    m_writer.reset();
}

QStringList OrgBook::allTags() const
{
    if (!m_tags)
        m_tags = SessionList::allTags(m_org);
    return *m_tags;
}

void OrgBook::put(const QString& sessionId, const Org& org)
{
    if (m_tags) {
        const auto it = m_org.constFind(sessionId);
        if ((it == m_org.cend() ? QStringList() : it->tags) != org.tags)
            m_tags.reset();
    }
    m_org.insert(sessionId, org);
    if (m_writer)
        m_changed.insert(sessionId);
}

bool OrgBook::drop(const QString& sessionId)
{
    const auto it = m_org.constFind(sessionId);
    if (it == m_org.cend())
        return false;
    if (!it->tags.isEmpty())
        m_tags.reset();
    m_org.remove(sessionId);
    if (m_writer)
        m_changed.insert(sessionId);
    return true;
}

Status OrgBook::effectiveStatus(const SessionInfo& session) const
{
    return SessionList::effectiveStatus(session, orgFor(session.id), QDateTime::currentDateTimeUtc());
}

namespace {

// Calls `f` with each field of Org and its bit.
template <typename F>
void eachField(F&& f)
{
    f(&Org::name, 1);
    f(&Org::status, 2);
    f(&Org::tags, 4);
    f(&Org::notes, 8);
    f(&Org::nextStep, 16);
    f(&Org::pinned, 32);
    f(&Org::statusSet, 64);
}

} // namespace

bool OrgBook::setOrg(const QString& sessionId, const Org& org)
{
    const std::optional<Org> before = m_org.contains(sessionId) ? std::optional(m_org.value(sessionId)) : std::nullopt;
    put(sessionId, org);
    // An edit the disk refused is taken back, so no view shows it as done.
    if (!save()) {
        if (before)
            put(sessionId, *before);
        else
            drop(sessionId);
        return false;
    }
    // Every edit is now on disk.
    m_writing.clear();
    m_waiting.clear();
    announce(sessionId);
    return true;
}

void OrgBook::announce(const QString& sessionId)
{
    Q_EMIT edited(sessionId);
    Q_EMIT orgChanged();
}

void OrgBook::setOrgTyped(const QString& sessionId, const Org& org)
{
    // A damaged file must be set aside before anything replaces it: that is
    // the plain save's work.
    if (m_fileDamaged) {
        setOrg(sessionId, org);
        return;
    }
    orgWriter();
    put(sessionId, org);
    m_typedDirty = true;
    handOverTyped();
    announce(sessionId);
}

OrgWriter& OrgBook::orgWriter()
{
    if (!m_writer) {
        // The writer makes a copy of its own, once: from then on it is handed
        // only what changed, and the data here is not shared with it (a
        // change made while it writes would copy all of it here).
        m_changed.clear();
        m_writer = std::make_unique<OrgWriter>(Paths::orgFile(), m_org);
        connect(m_writer.get(), &OrgWriter::failed, this, [this](const QString& error) {
            ++m_refusedSeen;
            takeBackRefused();
            m_notices.postWarning(tr_("El cambio no se guardó. %1").arg(error));
        });
        connect(m_writer.get(), &OrgWriter::idle, this, [this](quint64 written) {
            // An idle of an earlier write, handed on late: the snapshot that
            // holds these edits is still to be answered.
            if (written < m_handedOver)
                return;
            // The snapshot that held these edits is on disk (a refusal took
            // them back before).
            m_writing.clear();
            handOverTyped();
        });
    }
    return *m_writer;
}

// The writer takes changes only while it holds none: the changes made while
// it writes go over together when it is done.
void OrgBook::handOverTyped()
{
    if (!m_typedDirty || !m_writer || m_writer->holding())
        return;
    m_typedDirty = false;
    // The writer is done with what it held: written, unless a refusal is
    // still on its way, in which case those edits must still come back.
    if (m_writer->refused() == m_refusedSeen)
        m_writing.clear();
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (!m_writing.contains(it.key()))
            m_writing.insert(it.key(), it.value());
    }
    m_waiting.clear();
    // Nothing is being written: these changes are the writer's next write.
    m_handedOver = m_writer->written() + 1;
    handOverChanged();
}

void OrgBook::handOverChanged()
{
    OrgWriter::Changes changes;
    changes.reserve(m_changed.size());
    for (const QString& id : std::as_const(m_changed)) {
        const auto it = m_org.constFind(id);
        changes.insert(id, it == m_org.cend() ? std::nullopt : std::optional(*it));
    }
    m_changed.clear();
    m_writer->write(std::move(changes));
}

void OrgBook::writeTakingBack(const QString& sessionId, const Org& org)
{
    // A damaged file must be set aside before anything replaces it: that is
    // the plain save's work.
    if (m_fileDamaged) {
        setOrg(sessionId, org);
        return;
    }
    orgWriter();
    // Each field keeps the value it had before the first edit that waits.
    const Org before = orgFor(sessionId);
    TakeBack& waiting = m_waiting[sessionId];
    eachField([&](auto field, quint8 bit) {
        if (before.*field != org.*field && !(waiting.fields & bit)) {
            waiting.before.*field = before.*field;
            waiting.fields |= bit;
        }
    });
    if (waiting.fields == 0)
        m_waiting.remove(sessionId);
    put(sessionId, org);
    m_typedDirty = true;
    handOverTyped();
    announce(sessionId);
}

// What the refused snapshot's edits changed goes back to what it was,
// unless a newer edit of that field waits for its own write (which, if
// refused too, falls back past this one) or the field changed since.
void OrgBook::takeBackRefused()
{
    const QHash<QString, TakeBack> refused = std::exchange(m_writing, {});
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        const TakeBack& r = it.value();
        TakeBack* newer = nullptr;
        if (const auto w = m_waiting.find(it.key()); w != m_waiting.end())
            newer = &*w;
        Org o = m_org.value(it.key());
        bool back = false;
        eachField([&](auto field, quint8 bit) {
            if (!(r.fields & bit))
                return;
            if (newer && (newer->fields & bit)) {
                newer->before.*field = r.before.*field;
                return;
            }
            o.*field = r.before.*field;
            back = true;
        });
        if (!back)
            continue;
        if (o == Org())
            drop(it.key());
        else
            put(it.key(), o);
        announce(it.key());
    }
}

void OrgBook::waitForOrgWrites()
{
    if (!m_writer)
        return;
    m_writer->waitForDone();
    if (m_typedDirty) {
        m_typedDirty = false;
        m_handedOver = m_writer->written() + 1;
        handOverChanged();
        m_writer->waitForDone();
    }
}

bool OrgBook::save()
{
    // The whole map is written here: typed changes still waiting are older
    // and must not land after it (the writer keeps them for its next write).
    if (m_writer)
        m_writer->discardPending();
    m_typedDirty = false;
    const Result<void> saved = OrgFile::save(Paths::orgFile(), m_org, m_fileDamaged);
    if (!saved)
        m_notices.postWarning(tr_("El cambio no se guardó. %1").arg(saved.error()));
    return bool(saved);
}

void OrgBook::rename(const QString& sessionId, const QString& name)
{
    Org o = orgFor(sessionId);
    o.name = name;
    writeTakingBack(sessionId, o);
}

void OrgBook::adjust(const QString& sessionId, const Org& org)
{
    writeTakingBack(sessionId, org);
}

void OrgBook::markActive(const QString& sessionId)
{
    Org o = orgFor(sessionId);
    if (o.statusSet && o.status != Status::pendiente)
        return;
    o.status = Status::enCurso;
    o.statusSet = true;
    adjust(sessionId, o);
}

void OrgBook::forget(const QString& sessionId)
{
    if (!drop(sessionId))
        return;
    // Nothing of it is left to take back.
    m_writing.remove(sessionId);
    m_waiting.remove(sessionId);
    Q_EMIT orgChanged();
    if (m_fileDamaged) {
        // A failed write is the warning notice.
        (void)save();
        return;
    }
    orgWriter();
    m_typedDirty = true;
    handOverTyped();
}
