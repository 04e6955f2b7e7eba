// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/EngineLabel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "smart/EngineNames.h"
#include "smart/widgets/SmartLook.h"
#include "ui/Badges.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/TypeScale.h"

EngineLabel::EngineLabel(const Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_row(new QHBoxLayout(this)), m_name(new QLabel(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(5);
    m_badge = new BadgeView(Badges::sourceBadge(engine.source, true), this);
    m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(TypeScale::caption2(QFont::Medium));
    m_row->addWidget(m_name, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&EngineNames::shared(), &EngineNames::changed, this, &EngineLabel::refreshName);
    refreshName();
}

EngineLabel::~EngineLabel() = default;

void EngineLabel::setEngine(const Engine& engine)
{
    if (engine == m_engine)
        return;
    const bool tool = engine.source != m_engine.source;
    m_engine = engine;
    if (tool) {
        auto* badge = new BadgeView(Badges::sourceBadge(engine.source, true), this);
        m_row->replaceWidget(m_badge, badge);
        delete m_badge;
        m_badge = badge;
    }
    refreshName();
}

QString EngineLabel::modelText() const
{
    return m_name->text();
}

void EngineLabel::refreshName()
{
    const QString name = EngineNames::shared().name(m_engine);
    if (name == m_name->text())
        return;
    m_name->setText(name);
    setAccessibleName(Badges::sourceBadge(m_engine.source, true).tooltip + u" · " + name);
}
