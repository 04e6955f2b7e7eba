// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

// Converts a typed integer through one private recompute, which reads the base picker and the
// field, then shows either the value rows or the invalid line. The accessors hand out the live
// child widgets, which remain owned by the tool.
class QButtonGroup;
class QLineEdit;
class ToneLabel;
class ValueRowView;

// An integer read in base 10, 16, 2 or 8 and shown in all four.
class NumberBaseTool : public QWidget
{
    Q_OBJECT

public:
    explicit NumberBaseTool(QWidget* parent = nullptr);

    QButtonGroup* basePicker() const { return m_base; }
    QLineEdit* field() const { return m_input; }
    ToneLabel* invalidLine() const { return m_invalid; }
    const QList<ValueRowView*>& rows() const { return m_rows; }

private:
    void recompute();

    QButtonGroup* m_base;
    QLineEdit* m_input;
    ToneLabel* m_invalid;
    QWidget* m_invalidRow;
    QList<ValueRowView*> m_rows;
};
