// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

#include "preview/PreviewMessage.h"

class QLabel;
class QPushButton;

// A full-size message shown instead of a preview: the symbol large, the
// title, the file's name verbatim and one action, by default "Mostrar en el
// gestor de archivos", which shows the file selected in the file manager.
class PreviewMessageView : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewMessageView(const PreviewMessage& message, QWidget* parent = nullptr);

    const PreviewMessage& message() const { return m_message; }

    // Replaces the action: its button text and what a click does.
    void setAction(const QString& text, std::function<void()> action);
    QPushButton* actionButton() const { return m_button; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* nameLabel() const { return m_name; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    PreviewMessage m_message;
    std::function<void()> m_action;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_button = nullptr;
};
