// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Pools.h"

#include "base/Logging.h"

#include <QThreadPool>

namespace {

// Waiting tasks hold a thread each for as long as they wait, so the pools
// that serve them are wide: a task queued behind a full pool would wait for
// an unrelated program to end.
constexpr int waitingThreads = 256;
constexpr int idleExpiryMs = 30000;

QThreadPool* makePool(const char* name, int threads)
{
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(name));
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(idleExpiryMs);
    return pool;
}

} // namespace

QThreadPool& Pools::children()
{
    static QThreadPool* pool = makePool("qv-children", waitingThreads);
    return *pool;
}

QThreadPool& Pools::sockets()
{
    static QThreadPool* pool = makePool("qv-sockets", waitingThreads);
    return *pool;
}

QThreadPool& Pools::versions()
{
    static QThreadPool* pool = makePool("qv-versions", 1);
    return *pool;
}

QThreadPool& Pools::waits()
{
    static QThreadPool* pool = makePool("qv-waits", waitingThreads);
    return *pool;
}

QThreadPool& Pools::releases()
{
    static QThreadPool* pool = makePool("qv-releases", 1);
    return *pool;
}

QThreadPool& Pools::ahead()
{
    static QThreadPool* pool = makePool("qv-ahead", 1);
    return *pool;
}

QThreadPool& Pools::paints()
{
    static QThreadPool* pool = [] {
        QThreadPool* p = makePool("qv-paints", 3);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void Pools::start(QThreadPool& pool, std::function<void()> task)
{
    pool.start(std::move(task));
}

bool Pools::drainAll(int timeoutMs)
{
    bool all = true;
    for (QThreadPool* pool : {&children(), &sockets(), &versions(), &waits(), &releases(), &ahead(), &paints()}) {
        if (!pool->waitForDone(timeoutMs)) {
            qCWarning(lcBase) << "pool" << pool->objectName() << "still busy at quit";
            all = false;
        }
    }
    return all;
}
