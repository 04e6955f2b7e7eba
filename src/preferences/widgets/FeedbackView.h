// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "settings/FeedbackKind.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The feedback form of the window "Enviar comentarios", 520 wide: the kind,
// the message (cut to 4000 characters), an optional reply address, what is
// sent, one status line and "Enviar" (Ctrl+Return). The address and the
// local limits are checked before anything is sent; the send runs on the
// sender's worker and its answer comes back here, or is dropped with the
// form (the sender still records an accepted message).
class FeedbackView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackView)

public:
    explicit FeedbackView(QWidget* parent = nullptr);

    static constexpr qsizetype maxMessage = 4000;
    static constexpr qsizetype minMessage = 10;

    FeedbackKind kind() const { return m_kind; }
    bool sending() const { return m_sending; }
    bool done() const { return m_done; }
    QString status() const { return m_status; }

    QPlainTextEdit* messageEdit() const { return m_message; }
    QLineEdit* emailEdit() const { return m_email; }
    QPushButton* sendButton() const { return m_send; }
    QLabel* statusLabel() const { return m_statusText; }
    QWidget* statusLine() const { return m_statusLine; }
    QProgressBar* spinner() const { return m_spinner; }
    QAbstractButton* kindButton(FeedbackKind kind) const;

    static QString notice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();
    void messageChanged();
    void setStatus(const QString& text);
    void setSending(bool on);
    void updateSendButton();

    FeedbackKind m_kind = FeedbackKind::bug;
    QString m_status;
    bool m_sending = false;
    bool m_done = false;

    QButtonGroup* m_kinds = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLineEdit* m_email = nullptr;
    QWidget* m_statusLine = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_send = nullptr;
};
