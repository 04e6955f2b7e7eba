// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class CodeBox;
class LiveCompute;
class QLabel;
class ToneLabel;

// Characters, words, lines, UTF-8 bytes and reading minutes of a text.
class StatsTool : public QWidget
{
    Q_OBJECT

public:
    explicit StatsTool(QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    const LiveCompute* compute() const { return m_compute; }
    // The five numbers, in the order of their labels.
    QStringList figures() const;
    // The five labels, in the singular beside a 1.
    QStringList labels() const;

private:
    CodeBox* m_input;
    QList<QLabel*> m_numbers;
    QList<ToneLabel*> m_labels;
    LiveCompute* m_compute;
};
