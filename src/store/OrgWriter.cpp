// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/OrgWriter.h"

#include <QMetaObject>

#include "store/OrgFile.h"

OrgWriter::OrgWriter(QString path, OrgMap data, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_data(std::move(data)), m_thread([this] { run(); })
{
}

OrgWriter::~OrgWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OrgWriter::write(Changes changes)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending) {
            m_pending = std::move(changes);
        } else {
            for (auto it = changes.begin(); it != changes.end(); ++it)
                m_pending->insert(it.key(), std::move(it.value()));
        }
    }
    m_wake.notify_all();
}

void OrgWriter::discardPending()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
    // Not written, but kept: a later write holds them with what came since.
    if (m_pending) {
        takeIn(*m_pending);
        m_pending.reset();
    }
}

void OrgWriter::takeIn(Changes& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value())
            m_data.insert(it.key(), std::move(*it.value()));
        else
            m_data.remove(it.key());
    }
}

void OrgWriter::waitForDone()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && !m_pending; });
}

quint64 OrgWriter::written() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

quint64 OrgWriter::refused() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

bool OrgWriter::holding() const
{
    std::lock_guard lock(m_mutex);
    return m_busy || m_pending;
}

void OrgWriter::run()
{
    std::unique_lock lock(m_mutex);
    // The data handed in is still shared with the owner's: the copy is made
    // here, off the owner's thread (an edit there before it would make its
    // own, as implicit sharing does).
    m_data.detach();
    for (;;) {
        // The stop is taken only once nothing waits: the end writes the last
        // changes too.
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        if (!m_pending)
            return;
        takeIn(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();
        // Typed writes only start while the file is known to be good; a
        // damaged file is set aside by the store's own save first. The data
        // is only read here; changes handed over meanwhile wait.
        bool damaged = false;
        const Result<void> saved = OrgFile::save(m_path, m_data, damaged);
        if (!saved) {
            QMetaObject::invokeMethod(
                this, [this, error = saved.error()] { Q_EMIT failed(error); }, Qt::QueuedConnection);
        }
        lock.lock();
        ++m_written;
        if (!saved)
            ++m_refused;
        m_busy = false;
        m_idle.notify_all();
        if (!m_pending)
            QMetaObject::invokeMethod(
                this, [this, written = m_written] { Q_EMIT idle(written); }, Qt::QueuedConnection);
    }
}
