// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CodeBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// Random passwords of the chosen classes: generated when the tool opens and
// on "Generar".
class PasswordTool : public QWidget
{
    Q_OBJECT

public:
    explicit PasswordTool(QWidget* parent = nullptr);

    QSlider* lengthSlider() const { return m_length; }
    QCheckBox* classSwitch(int index) const { return m_classes[index]; }
    QSpinBox* countStepper() const { return m_count; }
    QPushButton* generateButton() const { return m_generate; }
    CodeBox* output() const { return m_output; }

private:
    void generate();

    QLabel* m_lengthLabel;
    QSlider* m_length;
    QCheckBox* m_classes[4];
    QSpinBox* m_count;
    QPushButton* m_generate;
    CodeBox* m_output;
};
