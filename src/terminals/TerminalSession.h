// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QUuid>

// One embedded terminal: the user's login shell, optionally running an AI
// tool, in a pseudo-terminal. Its process and screen state live here; a view
// attaches to it from the widgets side.
class TerminalSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalSession)

public:
    explicit TerminalSession(QObject* parent = nullptr);
    ~TerminalSession() override;

    // Identity of this terminal object, unique for the process.
    QUuid uid() const { return m_uid; }

private:
    QUuid m_uid = QUuid::createUuid();
};
