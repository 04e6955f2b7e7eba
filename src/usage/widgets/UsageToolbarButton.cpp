// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/widgets/UsageToolbarButton.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyleOptionFocusRect>

#include "usage/UsageStore.h"
#include "usage/widgets/UsagePill.h"

using namespace Qt::StringLiterals;

// Lays out two pills in one flat button and keeps what they show in step with the store. A new
// snapshot or a new showing runs refresh, which has the pills recompute their records and then
// joins their texts for screen readers. The pills draw themselves, so painting here is left to the
// focus frame. Showing and hiding by the program is passed on through shownChanged.
UsageToolbarButton::UsageToolbarButton(UsageStore& usage, QWidget* parent) : QAbstractButton(parent), m_usage(usage)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->setSizeConstraint(QLayout::SetFixedSize);
    m_claude = new UsagePill(Family::claude, usage, this);
    m_openai = new UsagePill(Family::openai, usage, this);
    row->addWidget(m_claude, 0, Qt::AlignVCenter);
    row->addWidget(m_openai, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Connected after the pills have made their own connections, so on a new snapshot their kept
    // paint record is first marked stale and then replaced by refresh.
    connect(&usage, &UsageStore::snapshotChanged, this, &UsageToolbarButton::refresh);
    refresh();
}

UsagePill* UsageToolbarButton::pill(Family family) const
{
    return family == Family::claude ? m_claude : m_openai;
}

QSize UsageToolbarButton::sizeHint() const
{
    return layout()->sizeHint();
}

void UsageToolbarButton::refresh()
{
    m_claude->refresh();
    m_openai->refresh();
    // One element for screen readers with the whole text of both pills.
    const UsagePills::Pill c = m_claude->pill();
    const UsagePills::Pill o = m_openai->pill();
    setAccessibleName(c.name + u' ' + c.value + u", "_s + o.name + u' ' + o.value);
    setAccessibleDescription(c.help + u'\n' + o.help);
}

void UsageToolbarButton::paintEvent(QPaintEvent*)
{
    // Plain style: no bezel; the pills paint themselves. Only the keyboard
    // focus gets a frame.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void UsageToolbarButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    refresh();
    if (!event->spontaneous()) // a window coming back from the taskbar is not a new showing
        emit shownChanged(true);
}

void UsageToolbarButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // Minimising hides the window spontaneously and sends no false, just as restoring it sends no
    // true, which keeps the two signals in step.
    if (!event->spontaneous())
        emit shownChanged(false);
}
