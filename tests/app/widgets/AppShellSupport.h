// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "Sandbox.h"
#include "store/Store.h"
#include "app/widgets/QuorvantelApp.h"
#include "app/widgets/Scenes.h"
#include "ui/widgets/Prompter.h"

// The visible alert whose parent window is `window`, if any.
inline QMessageBox* shownAlert(QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->parentWidget() == window)
            return box;
    return nullptr;
}

// Every visible top-level window titled `title`.
inline QList<QWidget*> windowsTitled(const QString& title)
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            found << w;
    return found;
}

inline QMenu* menuNamed(QMainWindow* window, const QString& name)
{
    // The mnemonic mark is removed from a copy of the text, so "&Archivo" matches "Archivo".
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text().remove(u'&') == name)
            return a->menu();
    return nullptr;
}

inline QAction* actionNamed(QMenu* menu, const QString& text)
{
    // Accepts the null that menuNamed gives for an unknown menu. The text must match exactly,
    // ampersands included.
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}
