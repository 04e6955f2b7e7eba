// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

class Store;
class UsageStore;

// The refresh loop of one window's usage button: while it runs, each pass
// asks the usage store for a reading (which the store itself skips while
// one runs or when its last one is under 20 seconds old), waits for a
// reading in progress to end, then hands at most one new limit warning to
// the application's notice, unless a notice is still shown: the warning
// then waits for a later pass. The next pass follows 30 seconds later. Every
// window has its own loop over the one shared usage store. GUI thread.
class UsageRefreshLoop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageRefreshLoop)

public:
    static constexpr int kIntervalMs = 30000;
    static constexpr int kFirstListWaitMs = 5000;

    // `intervalMs` is the pause between passes; tests shorten it.
    UsageRefreshLoop(Store& store, UsageStore& usage, int intervalMs = kIntervalMs, QObject* parent = nullptr);
    ~UsageRefreshLoop() override;

    // The first pass runs at once, unless the store's first list is not yet
    // in and shown (the start of the application, Store::listSettled): it
    // then waits for that, at most kFirstListWaitMs, so reading every log
    // for the usage competes neither with reading the scan cache nor with
    // the window taking the list in. Starting a running loop does nothing.
    void start();
    // Ends the loop; a reading in progress finishes in the store, but no
    // warning of this loop follows it.
    void stop();
    bool running() const { return m_running; }

signals:
    // One pass has ended (after its warning, if any, was posted).
    void passFinished();

private:
    void pass();
    void deliver();
    void stopWaitingForTheFirstList();

    Store& m_store;
    UsageStore& m_usage;
    QTimer m_pause;
    QMetaObject::Connection m_waiting;
    // Waiting for the store's first list, and the limit.
    QMetaObject::Connection m_settled;
    QTimer m_firstList;
    bool m_running = false;
};
