// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/ModelMenuLoader.h"

#include <atomic>
#include <vector>

#include <QCoreApplication>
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
        auto* read = new Asked{nullptr, loader, std::move(path), source};
        read->next = s_asked.load();
        while (!s_asked.compare_exchange_weak(read->next, read)) {
        }
        if (!s_reading.exchange(true))
            QThreadPool::globalInstance()->start(&readAll);
    }

private:
    struct Asked
    {
        Asked* next;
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
        do {
            while (Asked* taken = s_asked.exchange(nullptr)) {
                std::vector<Asked*> batch;
                for (Asked* a = taken; a; a = a->next)
                    batch.push_back(a);
                std::vector<Done> done;
                done.reserve(batch.size());
                for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                    Asked* a = *it;
                    done.push_back({std::move(a->loader), UsageParser::lastModel(a->path, a->source)});
                    delete a;
                }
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
            s_reading = false;
            // A read asked for after the last look and before the flag went
            // down found the reader still running: take it too.
        } while (s_asked.load() && !s_reading.exchange(true));
    }

    // Pushed by the loaders without a lock, taken whole by the reader.
    static inline std::atomic<Asked*> s_asked{nullptr};
    // A reader is started and has not yet found the queue empty.
    static inline std::atomic<bool> s_reading{false};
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
