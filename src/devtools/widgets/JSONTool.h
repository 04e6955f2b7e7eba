// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "devtools/JSONFormat.h"

class CodeBox;
class ErrorLine;
class LiveCompute;
class QCheckBox;
class QComboBox;
class ToneLabel;

// The JSON formatter: "Sangría" and key sorting over an input box and the
// read-only result, with the validation message or "JSON válido" below.
class JSONTool : public QWidget
{
    Q_OBJECT

public:
    explicit JSONTool(QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    CodeBox* result() const { return m_result; }
    QComboBox* indentPicker() const { return m_indent; }
    QCheckBox* sortSwitch() const { return m_sort; }
    ErrorLine* errorLine() const { return m_error; }
    ToneLabel* validLabel() const { return m_valid; }
    LiveCompute* compute() const { return m_compute; }

private:
    void display(const JSONToolOutput& output);

    CodeBox* m_input;
    CodeBox* m_result;
    QComboBox* m_indent;
    QCheckBox* m_sort;
    ErrorLine* m_error;
    ToneLabel* m_valid;
    ToneLabel* m_busy;
    LiveCompute* m_compute;
};
