// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "app/widgets/Scenes.h"
#include "base/L10n.h"
#include "settings/Settings.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

TrayIcon::TrayIcon(Scenes& scenes, std::function<void(QMenu*)> menuItems, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_scenes(scenes), m_menu(std::make_unique<QMenu>()), m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_icon->setIcon(Symbols::icon(u"sparkles.rectangle.stack"_s));
    m_icon->setToolTip(tr_("Quorvantel AI Pro"));
    m_menu->setAccessibleName(tr_("Quorvantel AI Pro"));
    if (menuItems)
        menuItems(m_menu.get());
    if (m_menu->isEmpty()) {
        // Until the menu's own content lands: the main window and quitting.
        QAction* open = m_menu->addAction(Symbols::icon(u"macwindow"_s), tr_("Abrir Quorvantel AI Pro"));
        connect(open, &QAction::triggered, this, [this] { m_scenes.open(u"main"_s); });
        m_menu->addSeparator();
        QAction* leave = m_menu->addAction(Symbols::icon(u"power"_s), tr_("Salir"));
        connect(leave, &QAction::triggered, this, [quit] {
            if (quit)
                quit();
        });
    }
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_scenes.open(u"main"_s);
    });
    connect(&Settings::shared(), &Settings::changed, this, [this](SettingKey key) {
        if (key == SettingKey::showMenuBarIcon)
            follow();
    });
    follow();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::present() const
{
    return m_icon->isVisible();
}

void TrayIcon::follow()
{
    m_icon->setVisible(Settings::shared().showMenuBarIcon());
}
