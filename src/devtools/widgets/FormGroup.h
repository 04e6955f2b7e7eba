// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>

#include "devtools/widgets/RoundedPanel.h"

class QVBoxLayout;

// The grouped form of the converter tools: rows in one rounded panel with
// a separator line between them.
class FormGroup : public RoundedPanel
{
    Q_OBJECT

public:
    explicit FormGroup(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    // A row of a label and its content.
    QWidget* addLabelled(const QString& label, QWidget* content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* m_rows;
    QHash<QObject*, QWidget*> m_lines;
    int m_count = 0;
};
