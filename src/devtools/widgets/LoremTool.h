// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CodeBox;
class QPushButton;
class QSpinBox;

// Lorem-ipsum paragraphs: generated when the tool opens and on "Generar".
class LoremTool : public QWidget
{
    Q_OBJECT

public:
    explicit LoremTool(QWidget* parent = nullptr);

    QSpinBox* paragraphsStepper() const { return m_paragraphs; }
    QPushButton* generateButton() const { return m_generate; }
    CodeBox* output() const { return m_output; }

private:
    void generate();

    QSpinBox* m_paragraphs;
    QPushButton* m_generate;
    CodeBox* m_output;
};
