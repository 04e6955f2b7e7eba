// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The centred empty state: a symbol, a title, a description (all plain
// text, so a file name is never read as markup) and at most one button.
class EmptyStateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyStateView)

public:
    EmptyStateView(const QString& symbol, const QString& title, const QString& description, QWidget* parent = nullptr);

    // Adds the button; its clicks come through actionTriggered().
    QPushButton* setAction(const QString& label);

    void setDescription(const QString& text);

    QString title() const;
    QString description() const;
    QPushButton* actionButton() const { return m_button; }

Q_SIGNALS:
    void actionTriggered();

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_button = nullptr;
};
