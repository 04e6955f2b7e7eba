// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultConsentScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/Labels.h"
#include "vault/widgets/VaultLook.h"
#include "vault/widgets/VaultRisks.h"

VaultConsentScreen::VaultConsentScreen(std::function<void()> accept, std::function<void()> decline, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(560);
    outer->addWidget(column);

    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    QLabel* title = Labels::title(tr_("Antes de usar la bóveda"), column);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);

    auto* scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(4, 0, 4, 0);
    holderLayout->addWidget(new VaultRisks(false, holder));
    holderLayout->addStretch();
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    m_agree = new QCheckBox(column);
    // The box's own text cannot wrap; its label beside it does.
    auto* agreeRow = new QHBoxLayout;
    agreeRow->setSpacing(6);
    const QString agreeText =
        tr_("He leído estos avisos, los entiendo y doy mi consentimiento para usar la bóveda bajo "
            "mi responsabilidad.");
    m_agree->setAccessibleName(agreeText);
    auto* agreeLabel = new QLabel(agreeText, column);
    agreeLabel->setTextFormat(Qt::PlainText);
    agreeLabel->setWordWrap(true);
    agreeLabel->setBuddy(m_agree);
    agreeRow->addWidget(m_agree, 0, Qt::AlignTop);
    agreeRow->addWidget(agreeLabel, 1);
    stack->addLayout(agreeRow);

    auto* row = new QHBoxLayout;
    m_decline = new QPushButton(tr_("No acepto"), column);
    m_accept = new VaultBusyButton(tr_("Acepto y continuar"), column);
    m_accept->setDefault(true);
    m_accept->setEnabled(false);
    row->addWidget(m_decline);
    row->addStretch();
    row->addWidget(m_accept);
    stack->addLayout(row);

    connect(m_agree, &QCheckBox::toggled, m_accept, &QPushButton::setEnabled);
    // A click on the text ticks the box as well.
    agreeLabel->installEventFilter(this);
    agreeLabel->setCursor(Qt::PointingHandCursor);
    connect(m_accept, &QPushButton::clicked, this, [this, accept = std::move(accept)] {
        if (m_agree->isChecked() && accept)
            accept();
    });
    connect(m_decline, &QPushButton::clicked, this, [decline] {
        if (decline)
            decline();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_decline, &QPushButton::click);
    m_agreeLabel = agreeLabel;
}

bool VaultConsentScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_agreeLabel && event->type() == QEvent::MouseButtonRelease) {
        m_agree->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
