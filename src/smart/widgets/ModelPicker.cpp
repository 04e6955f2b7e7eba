// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/ModelPicker.h"

#include <QStandardItemModel>

#include "smart/EngineNames.h"
#include "smart/SmartSetupRules.h"

ModelPicker::ModelPicker(const QString& title, QWidget* parent) : QComboBox(parent)
{
    setAccessibleName(title);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString value = itemData(index, Qt::UserRole).toString();
        m_model = value;
        if (m_pick)
            m_pick(value);
    });
    // A default model's name that arrives later renames the first entry
    // only; the chosen value stays.
    connect(&EngineNames::shared(), &EngineNames::changed, this, [this] {
        if (m_built)
            rebuild();
    });
}

ModelPicker::~ModelPicker() = default;

void ModelPicker::showModels(Source source, const QString& model)
{
    if (m_built && source == m_source && model == m_model)
        return;
    m_source = source;
    m_model = model;
    rebuild();
}

void ModelPicker::rebuild()
{
    m_built = true;
    const QList<SmartSetupRules::PickerEntry> entries = SmartSetupRules::pickerEntries(
        m_source, SmartSetupRules::catalogue(m_source), EngineNames::shared().defaultOption(m_source), m_model);
    auto* rows = new QStandardItemModel(this);
    for (const SmartSetupRules::PickerEntry& e : entries) {
        auto* item = new QStandardItem(e.text);
        if (e.kind == SmartSetupRules::PickerEntry::Kind::section) {
            item->setFlags(Qt::NoItemFlags);
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        } else {
            item->setData(e.value, Qt::UserRole);
        }
        rows->appendRow(item);
    }
    const QSignalBlocker quiet(this);
    // The combo box deletes the rows it owned before.
    setModel(rows);
    setCurrentIndex(SmartSetupRules::entryIndex(entries, m_model));
}

QStringList ModelPicker::values() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, Qt::UserRole).isValid())
            out << itemData(i, Qt::UserRole).toString();
    return out;
}

QString ModelPicker::currentValue() const
{
    return currentData(Qt::UserRole).toString();
}
