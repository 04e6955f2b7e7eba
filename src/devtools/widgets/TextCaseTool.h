// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class CodeBox;
class LiveCompute;
class ValueRowView;

// A text in eight naming and letter-case styles.
class TextCaseTool : public QWidget
{
    Q_OBJECT

public:
    explicit TextCaseTool(QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    const QList<ValueRowView*>& rows() const { return m_rows; }

private:
    CodeBox* m_input;
    QList<ValueRowView*> m_rows;
    LiveCompute* m_compute;
};
