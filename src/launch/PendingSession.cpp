// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/PendingSession.h"

#include "launch/LaunchFile.h"

PendingSession::PendingSession(LaunchRecord record, QObject* parent)
    : QObject(parent), m_record(std::move(record)), m_id(m_record.id)
{
}

PendingSession::~PendingSession() = default;

void PendingSession::setRecord(const LaunchRecord& record)
{
    m_record = record;
}

void PendingSession::setTerminal(TerminalSession* terminal)
{
    if (m_terminal == terminal)
        return;
    m_terminal = terminal;
    Q_EMIT terminalChanged();
}

Result<void> PendingSession::saveRecords(const QList<LaunchRecord>& records)
{
    return LaunchFile::save(records);
}
