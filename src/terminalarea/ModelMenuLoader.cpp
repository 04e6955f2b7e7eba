// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/ModelMenuLoader.h"

#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include "store/Store.h"
#include "usage/UsageParser.h"
#include "usage/UsageStore.h"

// The reads of every loader go through one queue with one reader task on
// the global pool. Sixteen chips loading in one turn start the pool once
// and get their results back in one event, instead of each handing a task
// to the pool (a thread woken, the pool's lock shared with the threads it
// wakes) and each waiting for its own callbacks: on a busy machine those
// hand-offs, not the reads, were what the GUI thread waited for.
class ModelReads
{
public:
    static void ask(ModelMenuLoader* loader, QString path, Source source)
    {
        Queue& q = queue();
        bool start = false;
        {
            const QMutexLocker lock(&q.mutex);
            q.asked.push_back({loader, std::move(path), source});
            start = !std::exchange(q.reading, true);
        }
        if (start)
            QThreadPool::globalInstance()->start(&readAll);
    }

private:
    struct Asked
    {
        QPointer<ModelMenuLoader> loader;
        QString path;
        Source source;
    };
    struct Done
    {
        QPointer<ModelMenuLoader> loader;
        std::optional<QString> used;
    };

    // On the pool: reads until nothing more is asked, handing each batch
    // back to the GUI thread as it is done, in the order it was asked.
    static void readAll()
    {
        Queue& q = queue();
        for (;;) {
            std::vector<Asked> batch;
            {
                const QMutexLocker lock(&q.mutex);
                if (q.asked.empty()) {
                    q.reading = false;
                    return;
                }
                batch.swap(q.asked);
            }
            std::vector<Done> done;
            done.reserve(batch.size());
            for (Asked& a : batch)
                done.push_back({std::move(a.loader), UsageParser::lastModel(a.path, a.source)});
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [done = std::move(done)] {
                        // A loader deleted while its file was read is told nothing.
                        for (const Done& d : done) {
                            if (d.loader)
                                d.loader->apply(d.used);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }

    struct Queue
    {
        QMutex mutex; // held only to add a read or to take them all
        std::vector<Asked> asked;
        bool reading = false; // a reader is started and has not yet found `asked` empty
    };
    // Never destroyed: a reader may still run while the process ends.
    static Queue& queue()
    {
        static Queue* q = new Queue;
        return *q;
    }
};

ModelMenuLoader::ModelMenuLoader(Store& store, UsageStore& usage, const SessionInfo& session,
                                 std::function<void(const QString&)> dropRequest, int periodMs, QObject* parent)
    : QObject(parent), m_store(store), m_usage(usage), m_session(session), m_dropRequest(std::move(dropRequest))
{
    m_period.setInterval(periodMs);
    connect(&m_period, &QTimer::timeout, this, &ModelMenuLoader::load);
    connect(&m_usage, &UsageStore::snapshotChanged, this, &ModelMenuLoader::usageChanged);
}

ModelMenuLoader::~ModelMenuLoader()
{
    stop();
}

void ModelMenuLoader::start()
{
    if (m_running)
        return;
    m_running = true;
    m_key = ModelMenuModel::loadKey(m_session.id, m_usage.snapshot().updated);
    load(); // the one-shot load
    load(); // the first turn of the periodic one
    m_period.start();
}

void ModelMenuLoader::stop()
{
    m_running = false;
    m_period.stop();
}

void ModelMenuLoader::usageChanged()
{
    if (!m_running)
        return;
    const QString key = ModelMenuModel::loadKey(m_session.id, m_usage.snapshot().updated);
    if (key == m_key)
        return;
    m_key = key;
    load();
}

void ModelMenuLoader::load()
{
    // The path is taken here; only the file is read on the pool, so the
    // store is never touched off its thread.
    ModelReads::ask(this, m_store.url(m_session), m_session.source);
}

void ModelMenuLoader::apply(const std::optional<QString>& used)
{
    // Also a load that finds nothing replaces what an earlier one found.
    const bool changed = used != m_used;
    m_used = used;
    if (changed)
        emit usedChanged();
    if (ModelMenuModel::fulfils(ModelMenuModel::requested(m_store, m_session.id), used)) {
        if (m_dropRequest)
            m_dropRequest(m_session.id);
        else
            m_store.clearChosenModel(m_session.id);
    }
    emit loaded();
}
