// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TagChip.h"

#include <QPainter>
#include <QToolButton>

#include "base/L10n.h"

#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

namespace {
// Draws a tag as a tinted capsule, either as a live widget or, through the static paint, straight
// into another widget's painter. Both routes measure with chipFont and size, so a painted chip and
// a widget without a remove button ask for the same room. The button exists only when the
// constructor gets a non-empty callback, and it is placed by hand, not by a layout.
constexpr int kPadX = 6;
constexpr int kPadY = 2;
constexpr int kRemove = 10;
} // namespace

TagChip::TagChip(const QString& text, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_text(text), m_onRemove(std::move(onRemove))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    if (m_onRemove) {
        m_remove = new QToolButton(this);
        m_remove->setAutoRaise(true);
        m_remove->setIcon(Symbols::icon(u"xmark"_s));
        m_remove->setIconSize(QSize(kRemove, kRemove));
        m_remove->setCursor(Qt::ArrowCursor);
        m_remove->setAccessibleName(tr_("Quitar la etiqueta %1").arg(text));
        m_remove->setToolTip(tr_("Quitar la etiqueta"));
        // The chip may go away in its own remove action: act after the click.
        connect(m_remove, &QToolButton::clicked, this, [this] {
            // The chip is the context object, so a call still queued when the chip is destroyed is
            // dropped.
            QMetaObject::invokeMethod(
                this, [this] { m_onRemove(); }, Qt::QueuedConnection);
        });
    }
}

TagChip::~TagChip() = default;

QFont TagChip::chipFont(const QFont& base)
{
    QFont f = base;
    // A base of 13 points gives 10, one of 9 gives 8. A font sized in pixels reports -1 points and
    // so gets 8 too.
    f.setPointSizeF(qMax(8.0, base.pointSizeF() - 3));
    return f;
}

QSize TagChip::size(const QString& text, const QFont& base)
{
    const QFontMetrics fm(chipFont(base));
    return {fm.horizontalAdvance(text) + 2 * kPadX, fm.height() + 2 * kPadY};
}

QRect TagChip::paint(QPainter& painter, const QPoint& at, const QString& text, const QFont& base, const QColor& accent)
{
    const QRect r(at, size(text, base));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    painter.setPen(accent);
    painter.setFont(chipFont(base));
    painter.drawText(r.adjusted(kPadX, 0, -kPadX, 0), Qt::AlignCenter, text);
    painter.restore();
    return r;
}

QSize TagChip::sizeHint() const
{
    QSize s = size(m_text, font());
    // Icon plus a gap of 3: a text 40 wide takes 40 + 12 + 13 = 65, so it ends at 46 and the icon
    // starts at 65 - 6 - 10 = 49.
    if (m_onRemove)
        s.rwidth() += kRemove + 3;
    return s;
}

QRect TagChip::removeRect() const
{
    if (!m_onRemove)
        return {};
    return {width() - kPadX - kRemove, (height() - kRemove) / 2, kRemove, kRemove};
}

void TagChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent;
    fill.setAlphaF(0.18f);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(accent);
    p.setFont(chipFont(font()));
    p.drawText(QRect(kPadX, 0, width() - 2 * kPadX, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void TagChip::resizeEvent(QResizeEvent*)
{
    // Two pixels beyond the icon on each side, a 14 by 14 button.
    if (m_remove)
        m_remove->setGeometry(removeRect().adjusted(-2, -2, 2, 2));
}
