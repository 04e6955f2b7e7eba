// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QObject>

// The recompute of a tool's results from its inputs. Changes are coalesced:
// however many edits arrive in one event-loop turn, the results are computed
// once, at the end of the turn, from the inputs as they are then. Inputs
// larger than the threshold are computed on a worker thread; while one such
// run is going, later requests wait and only the newest of them runs next,
// and a result is shown only while no newer request was made (the latest
// edit wins).
class LiveCompute : public QObject
{
    Q_OBJECT

public:
    // What one recompute does: `work` runs on the GUI thread or a worker and
    // gives the step that shows its result on the GUI thread.
    struct Job
    {
        qsizetype size = 0; // of the inputs, in UTF-16 units
        std::function<std::function<void()>()> work;
    };

    // Above this size (in UTF-16 units, about 256 KB of text) a recompute
    // leaves the GUI thread.
    static constexpr qsizetype kBackgroundFrom = 256 * 1024;

    // `prepare` reads the current inputs (on the GUI thread) into a job.
    LiveCompute(std::function<Job()> prepare, QObject* parent, qsizetype backgroundFrom = kBackgroundFrom);
    ~LiveCompute() override;

    // A change of the inputs: one recompute at the end of this turn.
    void schedule();
    // A recompute now (the first display); on a worker when the inputs are
    // large.
    void runNow();

    // Whether a recompute is scheduled or running.
    bool busy() const { return m_scheduled || m_running || m_pendingAfterRun; }

signals:
    void busyChanged(bool busy);
    // A result was shown.
    void applied();

private:
    void start();
    void finished(quint64 generation, const std::function<void()>& show);
    void setBusy();

    std::function<Job()> m_prepare;
    qsizetype m_backgroundFrom;
    quint64 m_generation = 0;
    bool m_scheduled = false;
    bool m_running = false;
    bool m_pendingAfterRun = false;
    bool m_busyShown = false;
};
