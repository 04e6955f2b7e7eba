// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/HelpMenuItems.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>

#include "base/L10n.h"
#include "settings/BuildSettings.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

// Appends the help commands to a menu supplied by the caller. Two of them pass a scene id to
// `open`; the third hands the product site to the desktop.
void HelpMenuItems::fill(QMenu* menu, const std::function<void(const QString& scene)>& open)
{
    QAction* feedback = menu->addAction(Symbols::icon(u"envelope"_s), tr_("Reportar un fallo o sugerir una mejora…"));
    // `open` is copied into the handler, since the caller's reference may not outlive this call.
    // The menu is the context, so the connection ends with it.
    QObject::connect(feedback, &QAction::triggered, menu, [open] { open(u"feedback"_s); });
    QAction* about = menu->addAction(Symbols::icon(u"questionmark.circle"_s), tr_("Sobre nosotros"));
    QObject::connect(about, &QAction::triggered, menu, [open] { open(u"about"_s); });
    menu->addSeparator();
    QAction* site = menu->addAction(tr_("Sitio web de Quorvantel AI"));
    QObject::connect(site, &QAction::triggered, menu, [] { QDesktopServices::openUrl(BuildSettings::website()); });
}
