// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TagChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "ui/widgets/Theme.h"

TagChip::TagChip(const QString& tag, QWidget* parent)
    : QWidget(parent)
    , m_tag(tag)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(2);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(tag);
    m_label->setFont(Theme::systemFont(11));
    row->addWidget(m_label);
    m_remove = new QToolButton(this);
    m_remove->setText(QStringLiteral("×"));
    m_remove->setAutoRaise(true);
    m_remove->setAccessibleName(tr("Quitar etiqueta %1").arg(tag));
    m_remove->setToolTip(tr("Quitar etiqueta"));
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_tag); });
    row->addWidget(m_remove);
    setAccessibleName(tr("Etiqueta %1").arg(tag));
}

void TagChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
