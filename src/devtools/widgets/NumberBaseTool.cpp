// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/NumberBaseTool.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/NumberBase.h"
#include "devtools/widgets/FormGroup.h"
#include "devtools/widgets/ToneLabel.h"
#include "devtools/widgets/ValueRowView.h"
#include "ui/widgets/TypeScale.h"

// Reads a typed integer in the chosen base and shows it in one row per output form, live and
// without a button. The constructor builds the base buttons, the field, the invalid line and the
// rows, then connects both inputs to recompute() and calls it once for the initial text. The value
// rows and the invalid line share one form and are never shown together.
NumberBaseTool::NumberBaseTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new FormGroup(this);

    auto* segments = new QWidget(form);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_base = new QButtonGroup(this);
    m_base->setExclusive(true);
    // The number beside each label becomes the button's id in the group, so checkedId() gives the
    // base itself and no lookup is needed.
    const std::pair<const char*, int> bases[] = {{"Decimal", 10}, {"Hexadecimal", 16}, {"Binario", 2}, {"Octal", 8}};
    for (const auto& [label, base] : bases) {
        auto* button = new QPushButton(tr_(label), segments);
        button->setCheckable(true);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
        // Decimal starts checked, so the first recompute() already finds a valid base in the
        // group.
        button->setChecked(base == 10);
        button->setAccessibleName(tr_("Base de entrada: %1").arg(tr_(label)));
        m_base->addButton(button, base);
        segmentRow->addWidget(button);
    }
    segmentRow->addStretch(1);
    form->addLabelled(tr_("Base de entrada"), segments);

    m_input = new QLineEdit(QStringLiteral("255"), form);
    m_input->setPlaceholderText(tr_("Número"));
    m_input->setAccessibleName(tr_("Número"));
    m_input->setFont(TypeScale::monoBody());
    auto* inputRow = new QWidget(form);
    auto* inputLayout = new QHBoxLayout(inputRow);
    inputLayout->setContentsMargins(12, 8, 12, 8);
    inputLayout->addWidget(m_input);
    form->addRow(inputRow);

    m_invalid = new ToneLabel(ToolLook::Tone::secondary, TypeScale::body(), {}, form);
    m_invalid->setText(NumberBase::invalidText());
    m_invalidRow = new QWidget(form);
    auto* invalidLayout = new QHBoxLayout(m_invalidRow);
    invalidLayout->setContentsMargins(12, 8, 12, 8);
    invalidLayout->addWidget(m_invalid);
    form->addRow(m_invalidRow);
    // The rows for 0 are asked for only to learn how many there are and their labels; the values
    // come from recompute().
    for (const ValueRow& row : NumberBase::rows(0)) {
        auto* view = new ValueRowView(row.label, TypeScale::monoBody(), 2, form);
        m_rows.append(view);
        form->addRow(view);
    }
    column->addWidget(form);
    column->addStretch(1);

    connect(m_input, &QLineEdit::textChanged, this, &NumberBaseTool::recompute);
    // Changing the base keeps the typed digits and reads them anew: 255 is 255 in base 10 but 597
    // in base 16.
    connect(m_base, &QButtonGroup::idClicked, this, &NumberBaseTool::recompute);
    recompute();
}

// Parses the field in the checked base and switches between the two states of the form. Without a
// value it returns early; the rows keep their old texts but are hidden.
void NumberBaseTool::recompute()
{
    const std::optional<qint64> value = NumberBase::parse(m_input->text(), m_base->checkedId());
    m_invalidRow->setVisible(!value);
    for (ValueRowView* row : std::as_const(m_rows))
        row->setVisible(value.has_value());
    if (!value)
        return;
    const QList<ValueRow> rows = NumberBase::rows(*value);
    // Rows are matched by position with those built in the constructor, so NumberBase::rows() must
    // keep its order for every value. The double bound stops at the shorter list.
    for (qsizetype i = 0; i < rows.size() && i < m_rows.size(); ++i)
        m_rows.at(i)->setValue(rows.at(i).value);
}
