// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/EmptyStateView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

// Stacks an icon, a title and a description between two equal stretches, which keep the group
// vertically centred at any height. The texts live in the labels themselves, so the getters read
// them back from there. A button exists only after setAction(), and its clicks are passed on as
// the view's own signal.
EmptyStateView::EmptyStateView(const QString& symbol, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);

    auto* icon = new QLabel(this);
    // Captures by value, as the callback may run after the constructor has returned.
    Theme::follow(icon, [icon, symbol] {
        icon->setPixmap(Symbols::icon(symbol).pixmap(QSize(40, 40), icon->devicePixelRatioF()));
    });
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);

    m_title = Labels::title(title, this);
    m_title->setFont(TypeScale::title2(QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_title);

    m_description = Labels::secondary(description, this);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_description);
    layout->addStretch(1);
    setAccessibleName(title);
}

QPushButton* EmptyStateView::setAction(const QString& label)
{
    // A later call reuses the button and only changes its text, so one click still emits one
    // signal.
    if (!m_button) {
        m_button = new QPushButton(this);
        auto* box = qobject_cast<QVBoxLayout*>(layout());
        // The layout holds five items by now, so the button goes in at 4, just before the closing
        // stretch.
        box->insertWidget(box->count() - 1, m_button, 0, Qt::AlignHCenter);
        connect(m_button, &QPushButton::clicked, this, &EmptyStateView::actionTriggered);
    }
    QString shown = label;
    m_button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_button->setAccessibleName(label);
    return m_button;
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::description() const
{
    return m_description->text();
}

void EmptyStateView::setDescription(const QString& text)
{
    m_description->setText(text);
}
