// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/PasswordTool.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/Generators.h"
#include "devtools/widgets/CodeBox.h"
#include "ui/widgets/ProminentButton.h"
#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/TypeScale.h"

// Builds passwords from a length slider, four character-class switches and a count, and lists them
// in a read-out box. The constructor takes the starting state of every control from a default
// PasswordOptions, then calls generate() once, after all the controls it reads exist. Later
// changes to the controls take effect only when the button is pressed, apart from the length
// label, which follows the slider at once.
PasswordTool::PasswordTool(QWidget* parent) : QWidget(parent)
{
    const PasswordOptions defaults;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(12);
    m_lengthLabel = new QLabel(this);
    m_lengthLabel->setTextFormat(Qt::PlainText);
    m_lengthLabel->setFont(TypeScale::body());
    // Reserves the width of the label at 128, the top of the slider's range, so the slider does
    // not shift as the number goes from two digits to three.
    m_lengthLabel->setMinimumWidth(m_lengthLabel->fontMetrics().horizontalAdvance(tr_("Longitud: %1").arg(128)) + 4);
    m_length = new QSlider(Qt::Horizontal, this);
    // The range is set before the value, because a slider clamps a new value to its current range.
    m_length->setRange(6, 128);
    m_length->setSingleStep(1);
    m_length->setPageStep(8);
    m_length->setValue(int(defaults.length));
    m_length->setAccessibleName(tr_("Longitud"));
    m_lengthLabel->setBuddy(m_length);
    lengthRow->addWidget(m_lengthLabel);
    lengthRow->addWidget(m_length, 1);
    column->addLayout(lengthRow);
    auto showLength = [this](int n) { m_lengthLabel->setText(tr_("Longitud: %1").arg(n)); };
    // The slider got its value before the connection below was made, so the label has to be filled
    // once by hand.
    showLength(m_length->value());
    connect(m_length, &QSlider::valueChanged, this, showLength);

    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    const char* labels[4] = {"a-z", "A-Z", "0-9", "!@#"};
    // Same order as the labels; generate() reads the switches back by these indices, so all three
    // places must change together.
    const bool on[4] = {defaults.lower, defaults.upper, defaults.digits, defaults.symbols};
    for (int i = 0; i < 4; ++i) {
        m_classes[i] = new QCheckBox(QString::fromLatin1(labels[i]), this);
        m_classes[i]->setChecked(on[i]);
        options->addWidget(m_classes[i]);
    }
    m_count = new QSpinBox(this);
    m_count->setRange(1, 50);
    m_count->setValue(defaults.count);
    m_count->setPrefix(tr_("Cantidad: "));
    m_count->setAccessibleName(tr_("Cantidad"));
    options->addWidget(m_count);
    m_generate = new ProminentButton(tr_("Generar"), this);
    options->addWidget(m_generate);
    options->addStretch(1);
    column->addLayout(options);

    m_output = new CodeBox(tr_("Contraseñas"), false, QStringLiteral("txt"), false, this);
    column->addWidget(m_output, 1);
    connect(m_generate, &QPushButton::clicked, this, &PasswordTool::generate);
    generate();
}

// Copies the controls into a fresh options object on each call, so nothing carries over from the
// previous run.
void PasswordTool::generate()
{
    PasswordOptions options;
    options.length = m_length->value();
    options.lower = m_classes[0]->isChecked();
    options.upper = m_classes[1]->isChecked();
    options.digits = m_classes[2]->isChecked();
    options.symbols = m_classes[3]->isChecked();
    options.count = m_count->value();
    m_output->setText(Generators::passwords(options));
}
