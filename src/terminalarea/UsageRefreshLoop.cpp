// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/UsageRefreshLoop.h"

#include "store/Store.h"
#include "usage/UsageStore.h"

UsageRefreshLoop::UsageRefreshLoop(Store& store, UsageStore& usage, int intervalMs, QObject* parent)
    : QObject(parent), m_store(store), m_usage(usage)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(intervalMs);
    connect(&m_pause, &QTimer::timeout, this, &UsageRefreshLoop::pass);
    m_firstRescan.setSingleShot(true);
    m_firstRescan.setInterval(kFirstStartWaitMs);
    connect(&m_firstRescan, &QTimer::timeout, this, &UsageRefreshLoop::pass);
}

UsageRefreshLoop::~UsageRefreshLoop()
{
    stop();
}

void UsageRefreshLoop::start()
{
    if (m_running)
        return;
    m_running = true;
    if (m_store.loading() && m_store.sessions().isEmpty()) {
        m_rescanned = connect(&m_store, &Store::rescanFinished, this, &UsageRefreshLoop::pass);
        m_firstRescan.start();
        return;
    }
    pass();
}

void UsageRefreshLoop::stop()
{
    m_running = false;
    m_pause.stop();
    disconnect(m_waiting);
    stopWaitingForTheFirstRescan();
}

void UsageRefreshLoop::stopWaitingForTheFirstRescan()
{
    disconnect(m_rescanned);
    m_firstRescan.stop();
}

void UsageRefreshLoop::pass()
{
    stopWaitingForTheFirstRescan();
    if (!m_running)
        return;
    m_usage.refresh(false);
    if (!m_usage.loading()) {
        deliver();
        return;
    }
    // A reading runs (ours or another window's): its result may carry the
    // warning, so wait for it.
    m_waiting = connect(&m_usage, &UsageStore::loadingChanged, this, [this](bool loading) {
        if (loading)
            return;
        disconnect(m_waiting);
        deliver();
    });
}

void UsageRefreshLoop::deliver()
{
    if (!m_running)
        return;
    // One warning per pass; the store never gives the same one twice. It
    // is posted only while no notice is shown (one would replace the other
    // unseen) and counts as given only once posted.
    if (!m_store.notice()) {
        if (const std::optional<UsageStore::Warning> warning = m_usage.nextWarning()) {
            m_store.postWarning(warning->text); // the warning flag first, then the text
            m_usage.markWarned(warning->key);
        }
    }
    emit passFinished();
    if (m_running)
        m_pause.start();
}
