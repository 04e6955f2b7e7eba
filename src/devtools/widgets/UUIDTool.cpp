// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/UUIDTool.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/Generators.h"
#include "devtools/widgets/CodeBox.h"
#include "ui/widgets/ProminentButton.h"

// Offers a count and two format switches, and fills the output box with UUIDs made from them. The
// controls start from the defaults of UuidOptions, and generate reads them back into a fresh
// UuidOptions on each run. The constructor calls it once at the end, when the controls and the
// output box exist.
UUIDTool::UUIDTool(QWidget* parent) : QWidget(parent)
{
    const UuidOptions defaults;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_count = new QSpinBox(this);
    // The range comes before the value because a spin box starts with 0 to 99 and clamps: a
    // default of 120 set first would become 99.
    m_count->setRange(1, 500);
    m_count->setValue(defaults.count);
    m_count->setPrefix(tr_("Cantidad: "));
    m_count->setAccessibleName(tr_("Cantidad"));
    m_upper = new QCheckBox(tr_("Mayúsculas"), this);
    m_upper->setChecked(defaults.upper);
    m_hyphens = new QCheckBox(tr_("Con guiones"), this);
    m_hyphens->setChecked(defaults.hyphens);
    m_generate = new ProminentButton(tr_("Generar"), this);
    controls->addWidget(m_count);
    controls->addWidget(m_upper);
    controls->addWidget(m_hyphens);
    controls->addWidget(m_generate);
    controls->addStretch(1);
    column->addLayout(controls);
    m_output = new CodeBox(tr_("UUID v4"), false, QStringLiteral("txt"), false, this);
    column->addWidget(m_output, 1);
    connect(m_generate, &QPushButton::clicked, this, &UUIDTool::generate);
    generate();
}

// Runs at opening and on the button; changing a control alone leaves the output as it is. The new
// text replaces the former list, and the spin box keeps the count between 1 and 500.
void UUIDTool::generate()
{
    UuidOptions options;
    options.count = m_count->value();
    options.upper = m_upper->isChecked();
    options.hyphens = m_hyphens->isChecked();
    m_output->setText(Generators::uuids(options));
}
