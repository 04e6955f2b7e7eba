// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/LiveCompute.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

QThreadPool& computePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        // A computation still running hands its result to the application
        // object: the pool is drained while that object still exists.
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
    computePool().start([self, generation, work = std::move(job.work)] {
        std::function<void()> show = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, show = std::move(show)] {
                if (!self)
                    return;
                self->m_running = false;
                self->finished(generation, show);
                if (self && self->m_pendingAfterRun) {
                    self->m_pendingAfterRun = false;
                    self->start();
                }
            },
            Qt::QueuedConnection);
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
