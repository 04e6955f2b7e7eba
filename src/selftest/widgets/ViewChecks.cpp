// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/widgets/ViewChecks.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include "sidebar/SidebarMenu.h"
#include "sidebar/widgets/RowMenu.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"

SelfTest::Views ViewChecks::views()
{
    SelfTest::Views v;
    v.terminalDrop = &ViewChecks::terminalDrop;
    v.rowMenu = &ViewChecks::rowMenu;
    return v;
}

void ViewChecks::terminalDrop(const SelfTestRun& run)
{
    // The drop comes as a private QMimeData holding one file address; the
    // terminal is never started.
    const QString f1 = run.usage + QStringLiteral("/Captura de pantalla (1) 'final' $HOME ñ.png");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(f1)});
    TerminalSession session(QStringLiteral("selftest"));
    TerminalView* view = TerminalView::of(&session);
    view->resize(200, 100);
    QStringList received;
    view->onFiles = [&received](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            received.append(url.toLocalFile());
    };
    const bool ok = view->acceptDrops() && view->receive(&mime) && received == QStringList{f1};
    run.check(QStringLiteral("arrastrar: la terminal acepta archivos del gestor de archivos"), ok);
}

void ViewChecks::rowMenu(const SelfTestRun& run)
{
    QList<int> fired;
    QList<SidebarMenuItem> items;
    for (int i = 0; i < 3; ++i) {
        SidebarMenuItem item;
        item.title = QStringLiteral("x") + QString::number(i);
        item.run = [&fired, i] { fired.append(i); };
        items.append(item);
    }
    QMenu menu;
    RowMenu::fill(&menu, items);
    const QList<QAction*> actions = menu.actions();
    for (const int at : {2, 0, 1}) {
        if (at < actions.size())
            actions.at(at)->trigger();
    }
    QStringList shown;
    for (const int i : std::as_const(fired))
        shown.append(QString::number(i));
    run.check(QStringLiteral("menú de fila: cada elemento ejecuta su acción"), fired == QList<int>{2, 0, 1},
              QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QLatin1Char(']'));
}
