// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QHash>
#include <QObject>
#include <QString>

#include "store/Org.h"

// Writes the organisation data to organizacion.json on one thread of its
// own. The writer keeps its own copy of the data, made on its thread when it
// starts, and is handed what changed since the last hand-over (each
// session's data as it stands, none for a session forgotten); it applies the
// changes in the order they come and writes its copy whole. Changes handed
// over while older ones still wait join them, the newer state of a session
// winning, so the file always ends with every change and the owner never
// copies the whole data. `failed` comes on the writer's owner thread when
// the disk refuses a write.
class OrgWriter final : public QObject
{
    Q_OBJECT

public:
    // What changed of each session: its data now, or none when forgotten.
    using Changes = QHash<QString, std::optional<Org>>;

    // `data` is the organisation data the changes start from (copied on
    // the writer's thread).
    OrgWriter(QString path, OrgMap data, QObject* parent = nullptr);
    // Waits for the last write, then ends the thread.
    ~OrgWriter() override;

    void write(Changes changes);
    // Takes in the changes that have not started to be written without
    // writing them (a newer state is about to be written by other means) and
    // waits for the write under way.
    void discardPending();
    // Returns once every change handed over is on disk (or refused).
    void waitForDone();

    // Writes made (or refused) since the start: for tests and figures.
    quint64 written() const;
    // How many of them were refused.
    quint64 refused() const;
    // Whether changes wait or a write is under way.
    bool holding() const;

Q_SIGNALS:
    void failed(const QString& error);
    // A write ended (on disk or refused) and nothing waits.
    // `written`: how many writes were made or refused by then (a late
    // idle of an earlier write says less than the writes handed over since).
    void idle(quint64 written);

private:
    void run();
    // With the mutex held and no write under way.
    void takeIn(Changes& changes);

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // The data as the last write left it, with the changes taken in since:
    // read by the thread while it writes, changed only with the mutex held
    // and no write under way.
    OrgMap m_data;
    std::optional<Changes> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    quint64 m_written = 0;
    quint64 m_refused = 0;
    std::thread m_thread;
};
