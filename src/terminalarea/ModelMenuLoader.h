// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "terminalarea/ModelMenuModel.h"
#include "catalogue/SessionInfo.h"

class Store;
class UsageStore;

// Finds, for one model chip on screen, the model its session's log names
// last: at once when started (twice: the one-shot load and the first turn
// of the periodic one), every 10 seconds, and again after each new reading
// of the usage store. The file is read on the global thread pool by one
// reader shared by every loader, which takes the reads in the order they
// were asked and hands each batch back to the GUI thread in one event; the
// results are applied in that order, the later of two overlapping loads
// winning. A load that confirms the model the user asked for hands the
// session id to `dropRequest`; without one the store forgets the request.
class ModelMenuLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelMenuLoader)

public:
    ModelMenuLoader(Store& store, UsageStore& usage, const SessionInfo& session,
                    std::function<void(const QString& sessionId)> dropRequest, int periodMs = ModelMenuModel::kReloadMs,
                    QObject* parent = nullptr);
    ~ModelMenuLoader() override;

    // The chip came on screen / left it. Stopping keeps `used`; a chip shown
    // again is a new loader starting from none.
    void start();
    void stop();

    const std::optional<QString>& used() const { return m_used; }
    // One load now, as a turn of the periodic one does.
    void load();
    const SessionInfo& session() const { return m_session; }

signals:
    void usedChanged();
    // A load has been applied.
    void loaded();

private:
    friend class ModelReads;
    void apply(const std::optional<QString>& used);
    void usageChanged();

    Store& m_store;
    UsageStore& m_usage;
    SessionInfo m_session;
    std::function<void(const QString&)> m_dropRequest;
    QTimer m_period;
    QString m_key;
    std::optional<QString> m_used;
    bool m_running = false;
};
