// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/ModelMenuLoader.h"

#include <QFuture>

#include "base/Futures.h"
#include "store/Store.h"
#include "usage/UsageStore.h"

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
    // A loader deleted while the file is still being read is told nothing.
    Futures::whenDone(ModelMenuModel::readModel(m_store, m_session), this,
                      [this](const std::optional<QString>& used) { apply(used); });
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
