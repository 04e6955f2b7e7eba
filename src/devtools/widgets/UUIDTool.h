// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Declares a panel whose controls hold the options themselves, so there is no second copy to keep
// in step. The accessors return child widgets that the panel's Qt parents own.
class CodeBox;
class QCheckBox;
class QPushButton;
class QSpinBox;

// Random version-4 UUIDs: generated when the tool opens and on "Generar".
class UUIDTool : public QWidget
{
    Q_OBJECT

public:
    explicit UUIDTool(QWidget* parent = nullptr);

    QSpinBox* countStepper() const { return m_count; }
    QCheckBox* upperSwitch() const { return m_upper; }
    QCheckBox* hyphensSwitch() const { return m_hyphens; }
    QPushButton* generateButton() const { return m_generate; }
    CodeBox* output() const { return m_output; }

private:
    // Reads the three option controls and writes the output box, so it needs them all built.
    void generate();

    QSpinBox* m_count;
    QCheckBox* m_upper;
    QCheckBox* m_hyphens;
    QPushButton* m_generate;
    CodeBox* m_output;
};
