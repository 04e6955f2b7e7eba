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
    m_firstList.setSingleShot(true);
    m_firstList.setInterval(kFirstListWaitMs);
    connect(&m_firstList, &QTimer::timeout, this, &UsageRefreshLoop::pass);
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
    if (!m_store.listSettled()) {
        // The cached list is taken in and painted first; without a cache,
        // the first rescan's list.
        m_settled = connect(&m_store, &Store::listSettledChanged, this, &UsageRefreshLoop::pass);
        m_firstList.start();
        return;
    }
    pass();
}

void UsageRefreshLoop::stop()
{
    m_running = false;
    m_pause.stop();
    disconnect(m_waiting);
    stopWaitingForTheFirstList();
}

void UsageRefreshLoop::stopWaitingForTheFirstList()
{
    disconnect(m_settled);
    m_firstList.stop();
}

void UsageRefreshLoop::pass()
{
    stopWaitingForTheFirstList();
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
