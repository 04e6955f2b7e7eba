// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "agent/AgentRequest.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// What an agent asks for, shown once and never changed: for "list" the
// names-only heading and notice; for "run" the element, how the secret is
// delivered, the program, the folder and the whole command line, with a red
// warning for risky programs. Everything the agent chose is plain text.
// "Rechazar" (Escape) answers no; a risky request waits for "Permitir con
// huella", any other one answers yes by itself shortly after it appears.
class AgentApprovalView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentApprovalView)

public:
    AgentApprovalView(AgentRequest request, std::optional<QString> executable, std::function<void(bool)> answer,
                      QWidget* parent = nullptr);

    // The command line for review: words holding nothing, a space, a
    // newline or a quote are single-quoted, ' written as '\''.
    static QString commandText(const QStringList& argv);

    // A "run" of a program that can easily reveal the secret.
    bool risky() const { return m_risky; }

    QLabel* heading() const { return m_heading; }
    QLabel* secretValue() const { return m_secret; }
    QLabel* deliveryValue() const { return m_delivery; }
    QLabel* programValue() const { return m_program; }
    QLabel* folderValue() const { return m_folder; }
    QPlainTextEdit* command() const { return m_command; }
    QLabel* notice() const { return m_notice; }
    QPushButton* refuseButton() const { return m_refuse; }
    QWidget* allowButton() const { return m_allow; }
    QWidget* waitingRow() const { return m_waiting; }

    // How long after appearing a request that is not risky is allowed.
    static int autoAllowMs();
    static void setAutoAllowMs(int ms);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tintCommand();

    QLabel* m_heading = nullptr;
    QLabel* m_secret = nullptr;
    QLabel* m_delivery = nullptr;
    QLabel* m_program = nullptr;
    QLabel* m_folder = nullptr;
    QPlainTextEdit* m_command = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_refuse = nullptr;
    QWidget* m_allow = nullptr;
    QWidget* m_waiting = nullptr;
    std::function<void(bool)> m_answer;
    bool m_risky = false;
    bool m_scheduled = false;
};
