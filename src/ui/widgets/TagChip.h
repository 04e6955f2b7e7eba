// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A capsule showing one tag as plain text, with a button that asks for the
// tag's removal.
class TagChip : public QWidget
{
    Q_OBJECT

public:
    explicit TagChip(const QString& tag, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    QToolButton* removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tag;
    QLabel* m_label = nullptr;
    QToolButton* m_remove = nullptr;
};
