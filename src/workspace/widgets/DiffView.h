// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class DiffRowsView;

// A unified diff text shown as rows: parsed on every change of the text.
class DiffView : public QWidget
{
    Q_OBJECT

public:
    explicit DiffView(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    DiffRowsView* rowsView() const { return m_rows; }

private:
    QString m_text;
    DiffRowsView* m_rows;
};
