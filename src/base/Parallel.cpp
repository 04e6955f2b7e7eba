// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Parallel.h"

#include <QList>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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

} // namespace

void Parallel::forEach(qsizetype n, const std::function<void(qsizetype i)>& body)
{
    QThreadPool& pool = loopPool();
    if (n <= 1 || pool.contains(QThread::currentThread())) {
        for (qsizetype i = 0; i < n; ++i)
            body(i);
        return;
    }
    QList<qsizetype> indexes;
    indexes.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        indexes << i;
    QtConcurrent::blockingMap(&pool, indexes, [&body](qsizetype i) { body(i); });
}
