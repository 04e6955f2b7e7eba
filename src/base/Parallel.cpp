// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QThread>
#include <QThreadPool>

namespace {

QThreadPool& loopPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("qv-parallel"));
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// Shared by the caller and its helpers. A helper that starts only after the
// loop ended finds every index taken and leaves without touching the body,
// so it may outlive the call.
struct Loop
{
    qsizetype n = 0;
    const std::function<void(qsizetype)>* body = nullptr;
    std::atomic<qsizetype> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    // Counted without the lock (a loop of many short parts would queue on
    // it); the last part takes it only to wake the caller.
    std::atomic<qsizetype> done{0};

    void work()
    {
        for (qsizetype i = next++; i < n; i = next++) {
            (*body)(i);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
                std::lock_guard<std::mutex> guard(lock);
                allDone.notify_all();
            }
        }
    }
};

} // namespace

void Parallel::forEach(qsizetype n, const std::function<void(qsizetype i)>& body, int threads)
{
    if (n <= 0)
        return;
    if (threads <= 0)
        threads = std::max(QThread::idealThreadCount(), 1);
    const qsizetype helpers = std::min<qsizetype>(threads - 1, n - 1);
    if (helpers <= 0) {
        for (qsizetype i = 0; i < n; ++i)
            body(i);
        return;
    }

    auto loop = std::make_shared<Loop>();
    loop->n = n;
    loop->body = &body;
    QThreadPool& pool = loopPool();
    for (qsizetype h = 0; h < helpers; ++h) {
        if (!pool.tryStart([loop] { loop->work(); }))
            break;
    }
    loop->work();
    std::unique_lock<std::mutex> guard(loop->lock);
    loop->allDone.wait(guard, [&loop] { return loop->done.load(std::memory_order_acquire) == loop->n; });
}
