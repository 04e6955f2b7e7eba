// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class Store;
class WindowModel;
class QScreen;
class QTimer;
class QWidget;

// Binds a platform window to its window model. Attaching twice to the same
// window changes nothing. The window takes the frame it had last under its
// number (kept in the settings as it moves and resizes), while that frame
// still shows on a connected screen; else an extra window goes once to the
// first screen no other open window uses and the main window over its own
// screen (both inset 4 % on every side; on Wayland, where no client places
// windows, only the size is taken). For an extra window it sets the title
// and guards its close button: with running AI terminals — or a
// free terminal whose shell runs a program — it asks "¿Cerrar esta
// ventana?" through the store's platform first. Activation makes the model
// the store's active one.
class WindowBinding final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowBinding)

public:
    // The binding of `window` (made on first use, owned by the window).
    static WindowBinding* attach(QWidget* window, WindowModel* model, Store& store);
    static WindowBinding* of(const QWidget* window);

    // The terminals of the window a close would stop unasked otherwise.
    static int busyTerminals(const WindowModel& model);
    // The close button's action: closes at once or asks first.
    void closeTapped();
    bool placed() const { return m_placed; }
    // How many times the model was bound to the window (one).
    int attachments() const { return m_attachments; }

    // The texts of the question.
    static QString closeMessage();
    static QString closeInformative(int count);
    static QStringList closeButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowBinding(QWidget* window, WindowModel* model, Store& store);
    void placeOnFreeScreen();
    void placeOn(QScreen* screen);
    bool restoreFrame();
    void saveFrame();

    QWidget* m_window;
    QPointer<WindowModel> m_model;
    QPointer<Store> m_store;
    QTimer* m_save = nullptr; // the frame is kept once moves settle
    bool m_placed = false;
    bool m_asking = false;
    int m_attachments = 0;
};
