// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

#include "mainwindow/widgets/SessionWindow.h"

class QMainWindow;
class QWidget;
class Store;
class WindowModel;

// The one registry through which every view opens a window, by scene id:
//  - "main": the main window (Store::mainWindow()); opening it again shows
//    the same window with the same terminals;
//  - "extra" with a window model's UUID (none: a new UUID): that model's
//    window; a UUID no registered model has gives a window that closes
//    itself at once;
//  - "devtools" ("Herramientas para desarrolladores"), "about" ("Sobre
//    nosotros"), "feedback" ("Enviar comentarios") and "settings" (the
//    preferences): one window each.
// A window that exists is brought forward, never made twice. Ctrl+Shift+D
// opens the developer tools from every window.
class Scenes final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Scenes)

public:
    explicit Scenes(Store& store, QObject* parent = nullptr);
    ~Scenes() override;

    // Opens or brings forward the scene's window and returns it; null for
    // an unknown id or an extra window that closed itself.
    QWidget* open(const QString& id, const QVariant& value = {});

    // The window of a single-window scene, or of the extra window of
    // `uuid`, when it exists (shown or not).
    QWidget* find(const QString& id, const QUuid& uuid = {}) const;
    SessionWindow* mainWindow() const { return m_main; }
    // The window of `model`, if one is open.
    SessionWindow* windowOf(const WindowModel* model) const;

    // Shows `w`, raises it and asks for activation, with the desktop's
    // activation token when one was handed over.
    static void bringForward(QWidget* w, const QString& token = {});

    static QString title(const QString& id);

    // "Nueva ventana": opens an extra window when the open windows (visible
    // or minimised) are fewer than the connected screens; else the store
    // posts its refusal. The new window, or null.
    SessionWindow* openNewWindow();
    // Session windows now visible or minimised.
    int openWindowCount() const;

    // Filled in by the application: the menus of a session window, the
    // content of each session window (the main content; empty until set)
    // and the content of the other scenes (a placeholder until set).
    std::function<void(QMainWindow* window)> menus;
    std::function<QWidget*(WindowModel* model)> content;
    std::function<QWidget*(const QString& id)> sceneContent;

Q_SIGNALS:
    void windowCreated(QWidget* window, const QString& id);

private:
    SessionWindow* makeSessionWindow(WindowModel* model);
    QWidget* makeSingle(const QString& id);
    void addCommonShortcuts(QWidget* window);

    Store& m_store;
    QPointer<SessionWindow> m_main;
    QHash<QUuid, QPointer<SessionWindow>> m_extra;
    QHash<QString, QPointer<QWidget>> m_single;
};
