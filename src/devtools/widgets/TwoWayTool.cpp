// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/TwoWayTool.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/ErrorLine.h"
#include "ui/widgets/ProminentButton.h"

// Runs one of two conversions from the input box to the result box and shows any error beside the
// buttons. Each button passes its function to run, which remembers it in m_last, and later edits
// of the input repeat that same function. The conversion is moved into m_conversion first, so the
// labels and functions are read from the member and not from the emptied parameter.
TwoWayTool::TwoWayTool(TwoWayConversion conversion, QWidget* parent)
    : QWidget(parent), m_conversion(std::move(conversion))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* buttons = new QHBoxLayout;
    m_encodeButton = new ProminentButton(m_conversion.encodeLabel, this);
    m_decodeButton = new QPushButton(m_conversion.decodeLabel, this);
    m_decodeButton->setAccessibleName(m_conversion.decodeLabel);
    // The two buttons stand side by side at one height.
    m_decodeButton->setMinimumSize(m_decodeButton->fontMetrics().horizontalAdvance(m_conversion.decodeLabel) + 28,
                                   m_encodeButton->sizeHint().height());
    m_error = new ErrorLine(this);
    // Apart, so that the prominent one reads as a button of its own and not
    // as the chosen half of a segmented control.
    buttons->setSpacing(10);
    buttons->addWidget(m_encodeButton);
    buttons->addWidget(m_decodeButton);
    buttons->addSpacing(6);
    buttons->addWidget(m_error);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    m_input = new CodeBox(tr_("Entrada"), true, QStringLiteral("txt"), true, this);
    m_result = new CodeBox(tr_("Resultado"), false, QStringLiteral("txt"), true, this);
    boxes->addWidget(m_input, 1);
    boxes->addWidget(m_result, 1);
    column->addLayout(boxes, 1);

    // The function is passed by reference to the member, not as a copy, since run keeps its
    // address.
    connect(m_encodeButton, &QPushButton::clicked, this, [this] { run(m_conversion.encode); });
    connect(m_decodeButton, &QPushButton::clicked, this, [this] { run(m_conversion.decode); });
    connect(m_input, &CodeBox::textChanged, this, [this] {
        // Until a button is pressed m_last is null, and typing changes neither the result nor the
        // error.
        if (m_last)
            run(*m_last);
    });
}

// Expects a function stored in m_conversion: its address outlives this call in m_last, so a
// temporary would leave a dangling pointer.
void TwoWayTool::run(const TwoWayConversion::Function& function)
{
    m_last = &function;
    const TwoWayOutcome outcome = TwoWayConversion::run(function, m_input->text());
    // Output and error are both written on every run, so neither can stay from an earlier input.
    // Nothing here listens to the result box, so writing to it starts no further run.
    m_result->setText(outcome.output);
    m_error->setMessage(outcome.error);
}
