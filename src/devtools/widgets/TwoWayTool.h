// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "devtools/TwoWayConversion.h"

class CodeBox;
class ErrorLine;
class QPushButton;

// A two-way conversion panel: the two buttons run their conversion on the
// input when pressed, over the boxes "Entrada" and "Resultado"; once one was
// pressed, the result follows every edit of the input in that direction.
class TwoWayTool : public QWidget
{
    Q_OBJECT

public:
    explicit TwoWayTool(TwoWayConversion conversion, QWidget* parent = nullptr);

    CodeBox* input() const { return m_input; }
    CodeBox* result() const { return m_result; }
    QPushButton* encodeButton() const { return m_encodeButton; }
    QPushButton* decodeButton() const { return m_decodeButton; }
    ErrorLine* errorLine() const { return m_error; }

private:
    void run(const TwoWayConversion::Function& function);

    TwoWayConversion m_conversion;
    const TwoWayConversion::Function* m_last = nullptr; // the direction last pressed
    QPushButton* m_encodeButton;
    QPushButton* m_decodeButton;
    ErrorLine* m_error;
    CodeBox* m_input;
    CodeBox* m_result;
};
