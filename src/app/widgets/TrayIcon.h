// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QMenu;
class QSystemTrayIcon;
class Scenes;

// The icon in the system tray (a StatusNotifierItem where the desktop has
// the watcher) with the program's menu: symbol "sparkles.rectangle.stack",
// tool tip "Quorvantel AI Pro". Present exactly while the setting
// showMenuBarIcon is true, following its changes at once.
class TrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    // `menuItems` fills the menu's content; `quit` is the "Salir" command.
    TrayIcon(Scenes& scenes, std::function<void(QMenu*)> menuItems, std::function<void()> quit,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the icon is present now.
    bool present() const;
    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }

private:
    void follow();

    Scenes& m_scenes;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
