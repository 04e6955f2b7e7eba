// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/TerminalTabItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "store/Store.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "ui/widgets/Prompter.h"
#include "base/Text.h"
#include "ui/widgets/TypeScale.h"

using namespace TerminalAreaLook;

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 6;
constexpr int kClose = 16;
} // namespace

TabCloseButton::TabCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(kClose, kClose);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Cerrar la pestaña"));
    setAccessibleName(QStringLiteral("Cerrar la pestaña"));
}

void TabCloseButton::setLook(double opacity, double fillOpacity)
{
    if (opacity == m_opacity && fillOpacity == m_fill)
        return;
    m_opacity = opacity;
    m_fill = fillOpacity;
    update();
}

void TabCloseButton::paintEvent(QPaintEvent*)
{
    const double opacity = hasFocus() ? 1.0 : m_opacity;
    if (opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    if (m_fill > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(primary(this), m_fill));
        p.drawEllipse(QRectF(rect()));
    }
    drawSymbol(p, QStringLiteral("xmark"), QRectF(rect()).adjusted(4, 4, -4, -4), primary(this));
}

TerminalTabItem::TerminalTabItem(Store& store, TerminalSession* term, std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_store(store), m_term(term), m_action(std::move(action))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_close = new TabCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &TerminalTabItem::requestClose);
    connect(term, &TerminalSession::runningChanged, this, &TerminalTabItem::refresh);
    connect(term, &TerminalSession::titleChanged, this, &TerminalTabItem::refresh);
    refresh();
}

PaneHeaders::Tab TerminalTabItem::look() const
{
    if (!m_term)
        return {};
    return PaneHeaders::tab(*m_term, m_selected, m_visible, m_hover);
}

void TerminalTabItem::refresh()
{
    if (!m_term)
        return;
    const PaneHeaders::Tab t = look();
    m_close->setLook(t.closeOpacity, t.closeFillOpacity);
    setToolTip(t.tooltip);
    setAccessibleName(t.label);
    setAccessibleDescription(m_selected ? QStringLiteral("Pestaña activa") : QString());
    // The label and the dot change with the title and the running state;
    // nothing else of the terminal is watched, so a flood of output never
    // repaints the tab.
    // Shown with its hidden marks written out: a folder or a title from a
    // program may carry a direction override.
    const QString shown = Text::displayLine(t.label);
    if (shown != m_label || m_term->running() != m_running) {
        m_label = shown;
        m_running = m_term->running();
        updateGeometry();
    }
    update();
}

void TerminalTabItem::setState(bool selected, bool visible)
{
    if (selected == m_selected && visible == m_visible)
        return;
    m_selected = selected;
    m_visible = visible;
    refresh();
}

QSize TerminalTabItem::sizeHint() const
{
    const QFontMetrics fm(TypeScale::callout(QFont::DemiBold));
    return {kMargin * 2 + kClose * 2 + kGap * 2 + std::min(fm.horizontalAdvance(m_label) + 11, 220),
            std::max(24, fm.height() + 8)};
}

QSize TerminalTabItem::minimumSizeHint() const
{
    return {kMargin * 2 + kClose * 2 + kGap * 2 + 24, 24};
}

void TerminalTabItem::paintEvent(QPaintEvent*)
{
    const PaneHeaders::Tab t = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    if (t.fillOpacity > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(primary(this), t.fillOpacity));
        p.drawRoundedRect(r, radius, radius);
    }
    if (t.borderOpacity > 0) {
        p.setPen(QPen(alpha(primary(this), t.borderOpacity), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(alpha(accent(this), 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    // The label area between the close button and the filler of its width.
    QRectF label(kMargin + kClose + kGap, 0, width() - 2 * (kMargin + kClose + kGap), height());
    const QFont f = TypeScale::callout(t.bold ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(f);
    double x = label.left();
    double available = label.width();
    if (t.endedDot) {
        // The dot stays beside the text, the pair centred in the label.
        // A little room over the measured advance: the elision below
        // measures the shaped text, which can come out a pixel wider (an em
        // dash from a fallback font), and would then cut a label that fits.
        const double textWidth = std::min<double>(fm.horizontalAdvance(m_label) + 3, available - 11);
        x = label.left() + std::max(0.0, (available - 11 - textWidth) / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(gray());
        p.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
        x += 11;
        available = textWidth;
    }
    p.setFont(f);
    p.setPen(t.textColour == u"primary" ? primary(this) : secondary(this));
    const QString text = fm.elidedText(m_label, Qt::ElideMiddle, int(std::max(0.0, available)));
    p.drawText(QRectF(x, 0, t.endedDot ? available + 1 : available, height()),
               (t.endedDot ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text);
}

void TerminalTabItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close->move(kMargin, (height() - kClose) / 2);
}

void TerminalTabItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    refresh();
}

void TerminalTabItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    refresh();
}

void TerminalTabItem::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TerminalTabItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
        m_action();
}

void TerminalTabItem::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_action)
            m_action();
        return;
    case Qt::Key_Delete:
        requestClose();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TerminalTabItem::requestClose()
{
    if (!m_term || !PaneHeaders::requestClose(m_store, m_term))
        return;
    const PaneHeaders::CloseDialog dialog = PaneHeaders::closeDialog();
    // The answer comes later: by then the terminal may have been closed
    // elsewhere (another window showing it) and this tab be gone, so only
    // a terminal that still exists and that a window still holds is closed.
    QPointer<TerminalSession> term = m_term;
    Store* store = &m_store;
    Prompter::ask(window(), dialog.title, dialog.message, {dialog.confirm, dialog.cancel}, [store, term](int answer) {
        if (answer != 0 || !term || !store->owner(term))
            return;
        PaneHeaders::confirmClose(*store, term);
    });
}
