// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class CodeBox;
class LiveCompute;
class QCheckBox;
class ValueRowView;

// The five digests of a text, with "Mayúsculas" and a copy button per row.
class HashTool : public QWidget
{
    Q_OBJECT

public:
    explicit HashTool(QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    QCheckBox* upperSwitch() const { return m_upper; }
    const QList<ValueRowView*>& rows() const { return m_rows; }
    LiveCompute* compute() const { return m_compute; }

private:
    CodeBox* m_input;
    QCheckBox* m_upper;
    QList<ValueRowView*> m_rows;
    LiveCompute* m_compute;
};
