// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

class RootView;
class Store;
class WindowModel;

// The platform window of the main window and of every extra window: a
// RootView for its model, the application menus, a minimum of 1000 × 600.
// Becoming the active window makes its model the store's active one.
// Closing the main window only hides it (its terminals keep running);
// closing an extra window closes its terminals and unregisters its model.
class SessionWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionWindow)

public:
    SessionWindow(Store& store, WindowModel* model, QWidget* parent = nullptr);
    ~SessionWindow() override;

    WindowModel* model() const { return m_model; }
    RootView* root() const { return m_root; }
    bool isMain() const;

    // Closes an extra window without asking the store again (its model was
    // unregistered already).
    void closeUnregistered();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Store& m_store;
    WindowModel* m_model;
    RootView* m_root;
    bool m_unregistered = false;
};
