// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/SessionWindow.h"

#include <QCloseEvent>

#include "store/Store.h"
#include "mainwindow/widgets/RootView.h"
#include "mainwindow/widgets/WindowBinding.h"
#include "window/WindowModel.h"

SessionWindow::SessionWindow(Store& store, WindowModel* model, QWidget* parent)
    : QMainWindow(parent), m_store(store), m_model(model), m_root(new RootView(store, model, this))
{
    setCentralWidget(m_root);
    setMinimumSize(1000, 600);
    resize(1200, 760);
    setWindowTitle(model->title());
    // Bound now, before it shows: it takes its remembered frame or its place.
    WindowBinding::attach(this, model, store);
    setAccessibleName(model->title());
    if (!isMain())
        setAttribute(Qt::WA_DeleteOnClose);
}

SessionWindow::~SessionWindow() = default;

bool SessionWindow::isMain() const
{
    return m_model == m_store.mainWindow();
}

void SessionWindow::closeUnregistered()
{
    m_unregistered = true;
    close();
}

void SessionWindow::closeEvent(QCloseEvent* event)
{
    if (isMain()) {
        // The main window and its terminals stay; the tray, the menus and
        // a new start bring it back.
        event->ignore();
        hide();
        return;
    }
    event->accept();
    if (!m_unregistered) {
        m_unregistered = true;
        m_store.closeWindow(m_model);
    }
}

void SessionWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_unregistered)
        m_store.setActive(m_model);
}
