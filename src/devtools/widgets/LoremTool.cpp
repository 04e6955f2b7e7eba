// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/LoremTool.h"

#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/Generators.h"
#include "devtools/widgets/CodeBox.h"
#include "ui/widgets/ProminentButton.h"

// Shows placeholder paragraphs in a text box, with a count stepper and a button above it. The
// constructor lays out the controls, connects the button and calls generate() once, so the box is
// filled when the tool opens. That call comes last because generate() reads the stepper and writes
// to the output box. Changing the count alone does nothing until the button is pressed.
LoremTool::LoremTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_paragraphs = new QSpinBox(this);
    m_paragraphs->setRange(1, 50);
    m_paragraphs->setValue(LoremOptions().paragraphs);
    m_paragraphs->setPrefix(tr_("Párrafos: "));
    m_paragraphs->setAccessibleName(tr_("Párrafos"));
    m_generate = new ProminentButton(tr_("Generar"), this);
    controls->addWidget(m_paragraphs);
    controls->addWidget(m_generate);
    controls->addStretch(1);
    column->addLayout(controls);
    m_output = new CodeBox(tr_("Texto"), false, QStringLiteral("txt"), true, this);
    column->addWidget(m_output, 1);
    connect(m_generate, &QPushButton::clicked, this, &LoremTool::generate);
    generate();
}

// Starts from the default options and overrides only the paragraph count, which the stepper keeps
// within 1 to 50.
void LoremTool::generate()
{
    LoremOptions options;
    options.paragraphs = m_paragraphs->value();
    m_output->setText(Generators::lorem(options));
}
