// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/LiveCompute.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"

namespace {

QThreadPool& computePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        // A computation still running is waited for while the application
        // object still exists.
        qAddPostRoutine([] {
            computePool().clear();
            computePool().waitForDone();
        });
        return p;
    }();
    return *pool;
}

} // namespace

LiveCompute::LiveCompute(std::function<Job()> prepare, QObject* parent, qsizetype backgroundFrom)
    : QObject(parent), m_prepare(std::move(prepare)), m_backgroundFrom(backgroundFrom)
{
}

LiveCompute::~LiveCompute() = default;

void LiveCompute::schedule()
{
    ++m_generation; // whatever is running now computes inputs that changed
    if (m_scheduled)
        return;
    m_scheduled = true;
    setBusy();
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        start();
    });
}

void LiveCompute::runNow()
{
    ++m_generation;
    m_scheduled = false;
    start();
}

void LiveCompute::start()
{
    if (m_running) {
        // One worker run at a time; the newest request runs after it.
        m_pendingAfterRun = true;
        setBusy();
        return;
    }
    Job job = m_prepare();
    const quint64 generation = m_generation;
    if (job.size <= m_backgroundFrom) {
        const std::function<void()> show = job.work();
        finished(generation, show);
        return;
    }
    m_running = true;
    setBusy();
    QPointer<LiveCompute> self(this);
    Futures::whenDone(QtConcurrent::run(&computePool(), [work = std::move(job.work)] { return work(); }), this,
                      [self, generation](const std::function<void()>& show) {
                          self->m_running = false;
                          self->finished(generation, show);
                          // Showing may have ended this object.
                          if (self && self->m_pendingAfterRun) {
                              self->m_pendingAfterRun = false;
                              self->start();
                          }
                      });
}

void LiveCompute::finished(quint64 generation, const std::function<void()>& show)
{
    // A result for inputs that changed since is dropped: the newer request
    // is already scheduled or waiting.
    if (generation == m_generation && show) {
        show();
        emit applied();
    }
    setBusy();
}

void LiveCompute::setBusy()
{
    const bool now = busy();
    if (now != m_busyShown) {
        m_busyShown = now;
        emit busyChanged(now);
    }
}
