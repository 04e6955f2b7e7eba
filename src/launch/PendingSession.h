// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "base/Result.h"
#include "launch/LaunchRecord.h"

class TerminalSession;

// One launch that no scan has matched yet to its conversation, with the
// terminal that runs it (none after a restart or once that terminal was
// closed). The store keeps these in its pending list; the terminal's
// lifetime is managed by the store's terminal operations.
class PendingSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingSession)

public:
    explicit PendingSession(LaunchRecord record, QObject* parent = nullptr);
    ~PendingSession() override;

    const QString& id() const { return m_id; }
    const LaunchRecord& record() const { return m_record; }
    void setRecord(const LaunchRecord& record);

    TerminalSession* terminal() const { return m_terminal; }
    void setTerminal(TerminalSession* terminal);

    // Writes lanzadas.json with these records, in this order; on a failure
    // the file stays as it was.
    static Result<void> saveRecords(const QList<LaunchRecord>& records);

Q_SIGNALS:
    void terminalChanged();

private:
    LaunchRecord m_record;
    const QString m_id;
    TerminalSession* m_terminal = nullptr;
};
