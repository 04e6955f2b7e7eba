// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class CodeBox;
class LiveCompute;
class QLabel;

// Characters, words, lines, UTF-8 bytes and reading minutes of a text.
class StatsTool : public QWidget
{
    Q_OBJECT

public:
    explicit StatsTool(QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    // The five numbers, in the order of their labels.
    QStringList figures() const;

private:
    CodeBox* m_input;
    QList<QLabel*> m_numbers;
    LiveCompute* m_compute;
};
