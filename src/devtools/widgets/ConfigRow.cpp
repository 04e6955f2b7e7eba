// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ConfigRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/TypeScale.h"

ConfigRow::ConfigRow(const QString& icon, const QString& title, QWidget* control, QWidget* parent)
    : RoundedPanel(10, true, false, parent), m_iconName(icon), m_icon(new QLabel(this)), m_control(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_icon->setFixedWidth(24);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);
    auto* label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::body());
    label->setBuddy(control);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(control);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    applyIcon();
}

void ConfigRow::changeEvent(QEvent* event)
{
    RoundedPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcon();
}

void ConfigRow::applyIcon()
{
    m_icon->setPixmap(
        ToolLook::symbol(m_iconName, ToolLook::colour(ToolLook::Tone::secondary, palette()), 16, devicePixelRatioF()));
}
