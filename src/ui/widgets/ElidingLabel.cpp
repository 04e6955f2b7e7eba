// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ElidingLabel.h"

#include <QEvent>

ElidingLabel::ElidingLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    if (text == m_full && !this->text().isEmpty())
        return;
    m_full = text;
    setAccessibleName(text);
    updateGeometry();
    elide();
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // A pixel or two over the rounded advance: the eliding measures finer.
    return {fm.horizontalAdvance(m_full) + 2 + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for a first letter and the ellipsis.
    const QFontMetrics fm = fontMetrics();
    const int least = fm.horizontalAdvance(m_full.left(1) + QStringLiteral("…"));
    return {std::min(least, sizeHint().width()), sizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    elide();
}

void ElidingLabel::elide()
{
    // Not laid out while hidden: the whole text until it shows.
    if (!isVisible()) {
        if (text() != m_full)
            QLabel::setText(m_full);
        setToolTip(QString());
        return;
    }
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_full, m_mode, std::max(room, 0));
    if (shown != text())
        QLabel::setText(shown);
    // The whole text as a tool tip only when some of it is hidden.
    setToolTip(shown == m_full ? QString() : m_full.toHtmlEscaped());
}
