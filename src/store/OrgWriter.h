// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QString>

#include "store/Org.h"

// Writes snapshots of the organisation data to organizacion.json on one
// thread of its own, in the order they are handed over. A snapshot handed
// over while an older one still waits replaces it: each snapshot is the whole
// map, so the newest holds every change and nothing is lost. `failed` comes on
// the writer's owner thread when the disk refuses a write.
class OrgWriter final : public QObject
{
    Q_OBJECT

public:
    explicit OrgWriter(QString path, QObject* parent = nullptr);
    // Waits for the last write, then ends the thread.
    ~OrgWriter() override;

    void write(const OrgMap& snapshot);
    // Drops a snapshot that has not started yet (a newer state is about to
    // be written by other means) and waits for the one being written.
    void discardPending();
    // Returns once every snapshot handed over is on disk (or refused).
    void waitForDone();

    // Snapshots written (or refused) since the start: for tests and figures.
    quint64 written() const;
    // How many of them were refused.
    quint64 refused() const;
    // Whether a snapshot waits or is being written.
    bool holding() const;

Q_SIGNALS:
    void failed(const QString& error);
    // A write ended (on disk or refused) and nothing waits.
    // `written`: how many snapshots were written or refused by then (a late
    // idle of an earlier write says less than the writes handed over since).
    void idle(quint64 written);

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<OrgMap> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    quint64 m_written = 0;
    quint64 m_refused = 0;
    std::thread m_thread;
};
