// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/TerminalHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"

TerminalHost::TerminalHost(TerminalSession* session, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), m_session(session), m_onClick(std::move(onClick))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (m_session) {
        m_session->onDropped = m_onClick;
        connect(m_session, &TerminalSession::keyboardAsked, this, &TerminalHost::giveKeyboardIfAsked);
    }
    qApp->installEventFilter(this);
    attach();
}

TerminalHost::~TerminalHost()
{
    qApp->removeEventFilter(this);
    // The view belongs to its session, not to this pane: keep it alive.
    if (m_session) {
        if (TerminalView* view = TerminalView::of(m_session); view && view->parentWidget() == this) {
            view->hide();
            view->setParent(nullptr);
        }
    }
}

void TerminalHost::update(std::function<void()> onClick)
{
    m_onClick = std::move(onClick);
    if (m_session)
        m_session->onDropped = m_onClick;
    TerminalView* view = TerminalView::of(m_session);
    if (view && view->parentWidget() != this)
        attach();
    else
        giveKeyboardIfAsked();
}

void TerminalHost::attach()
{
    TerminalView* view = TerminalView::of(m_session);
    if (!view)
        return;
    view->setParent(this);
    m_layout->addWidget(view);
    view->show();
    giveKeyboardIfAsked();
}

void TerminalHost::giveKeyboardIfAsked()
{
    if (!m_session || !m_session->wantsKeyboard())
        return;
    // One event-loop turn later, once the pane is laid out and shown; a
    // view still hidden then keeps the request for when it shows.
    QTimer::singleShot(0, this, &TerminalHost::takeKeyboardNow);
}

void TerminalHost::takeKeyboardNow()
{
    if (!m_session || !m_session->wantsKeyboard())
        return;
    TerminalView* view = TerminalView::of(m_session);
    if (!view || view->parentWidget() != this || !view->isVisible() || !view->window())
        return;
    // A sheet or question still open over the window gives the focus back
    // to where it was when it closes: the terminal takes it after that.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != view->window()) {
        QTimer::singleShot(100, this, &TerminalHost::takeKeyboardNow);
        return;
    }
    view->window()->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    m_session->keyboardTaken();
}

void TerminalHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    giveKeyboardIfAsked();
}

bool TerminalHost::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double click arrives as its own event type.
    if ((event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        || !watched->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* target = static_cast<QWidget*>(watched);
    // An unaccepted press travels up to the parents and passes here again;
    // only the widget it was delivered to first, the deepest one under the
    // pointer, counts.
    if (target->childAt(target->mapFromGlobal(mouse->globalPosition()).toPoint()))
        return false;
    if (mouse->button() != Qt::LeftButton || !isVisible() || target->window() != window())
        return false;
    if (rect().contains(mapFromGlobal(mouse->globalPosition()).toPoint()) && m_onClick)
        m_onClick();
    return false; // the terminal still gets the click
}
