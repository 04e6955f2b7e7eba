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
}

OrgBook::~OrgBook()
{
    waitForOrgWrites();
    m_writer.reset();
}

QStringList OrgBook::allTags() const
{
    return SessionList::allTags(m_org);
}

Status OrgBook::effectiveStatus(const SessionInfo& session) const
{
    return SessionList::effectiveStatus(session, orgFor(session.id), QDateTime::currentDateTimeUtc());
}

bool OrgBook::setOrg(const QString& sessionId, const Org& org)
{
    const std::optional<Org> before = m_org.contains(sessionId) ? std::optional(m_org.value(sessionId)) : std::nullopt;
    m_org.insert(sessionId, org);
    // An edit the disk refused is taken back, so no view shows it as done.
    if (!save()) {
        if (before)
            m_org.insert(sessionId, *before);
        else
            m_org.remove(sessionId);
        return false;
    }
    // Every name is now on disk.
    m_namesWriting.clear();
    m_namesWaiting.clear();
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
    m_org.insert(sessionId, org);
    m_typedDirty = true;
    handOverTyped();
    announce(sessionId);
}

OrgWriter& OrgBook::orgWriter()
{
    if (!m_writer) {
        m_writer = std::make_unique<OrgWriter>(Paths::orgFile());
        connect(m_writer.get(), &OrgWriter::failed, this, [this](const QString& error) {
            takeBackRefusedNames();
            m_notices.postWarning(tr_("El cambio no se guardó. %1").arg(error));
        });
        connect(m_writer.get(), &OrgWriter::idle, this, [this] {
            // The snapshot that held these names is on disk (a refusal took
            // them back before).
            m_namesWriting.clear();
            handOverTyped();
        });
    }
    return *m_writer;
}

// The writer takes a snapshot only while it holds none: the map is shared
// with it until the next change, which copies it once; the changes made
// while it writes go over together when it is done.
void OrgBook::handOverTyped()
{
    if (!m_typedDirty || !m_writer || m_writer->holding())
        return;
    m_typedDirty = false;
    for (auto it = m_namesWaiting.cbegin(); it != m_namesWaiting.cend(); ++it) {
        if (!m_namesWriting.contains(it.key()))
            m_namesWriting.insert(it.key(), it.value());
    }
    m_namesWaiting.clear();
    m_writer->write(m_org);
}

// The names of the refused snapshot go back to what they were, unless a
// newer name waits for its own write.
void OrgBook::takeBackRefusedNames()
{
    const QHash<QString, QString> refused = std::exchange(m_namesWriting, {});
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        if (const auto waiting = m_namesWaiting.find(it.key()); waiting != m_namesWaiting.end()) {
            // The newer name, if refused too, falls back past this one.
            *waiting = it.value();
            continue;
        }
        Org o = m_org.value(it.key());
        o.name = it.value();
        if (o == Org())
            m_org.remove(it.key());
        else
            m_org.insert(it.key(), o);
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
        m_writer->write(m_org);
        m_writer->waitForDone();
    }
}

bool OrgBook::save()
{
    // The whole map is written here: a typed snapshot still waiting is older
    // and must not land after it.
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
    const QString before = o.name;
    o.name = name;
    // A damaged file must be set aside before anything replaces it: that is
    // the plain save's work.
    if (m_fileDamaged) {
        setOrg(sessionId, o);
        return;
    }
    orgWriter();
    if (!m_namesWaiting.contains(sessionId))
        m_namesWaiting.insert(sessionId, before);
    m_org.insert(sessionId, o);
    m_typedDirty = true;
    handOverTyped();
    announce(sessionId);
}

void OrgBook::markActive(const QString& sessionId)
{
    Org o = orgFor(sessionId);
    if (o.statusSet && o.status != Status::pendiente)
        return;
    o.status = Status::enCurso;
    o.statusSet = true;
    setOrg(sessionId, o);
}

void OrgBook::forget(const QString& sessionId)
{
    if (m_org.remove(sessionId) > 0)
        Q_EMIT orgChanged();
}
