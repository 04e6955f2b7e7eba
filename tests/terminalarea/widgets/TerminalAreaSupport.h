// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QDir>
#include <QTest>

#include "../../sidebar/SidebarSupport.h"
#include "../../store/TerminalSupport.h"
#include "terminalarea/widgets/PaneGrid.h"
#include "terminalarea/widgets/TerminalPaneView.h"
#include "terminalarea/widgets/TerminalTabItem.h"
#include "terminalarea/widgets/TerminalWorkspaceView.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"

// The terminal area of the main window over the real store in the sandbox
// home, shown offscreen, with real terminals (the login shell; "claude" or
// "codex" as the command need not exist: the shell stays after it fails).
// Questions and folder panels are answered from `answers`.
class TerminalArea : public SidebarStore
{
protected:
    void SetUp() override
    {
        SidebarStore::SetUp();
        answers = std::make_shared<Prompter::Answers>();
        Prompter::install(answers);
        view = std::make_unique<TerminalWorkspaceView>(*store, ws());
        view->setFolder(Sandbox::current().root());
        view->resize(1000, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        view.reset();
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
        Prompter::install(nullptr);
    }

    TerminalWorkspace& ws() { return *store->mainWindow()->workspace(); }
    PaneGrid& grid() { return *view->grid(); }

    TerminalSession* open(TerminalKind kind = TerminalKind::shell, const QString& folder = QString())
    {
        store->newTerminal(kind, folder.isEmpty() ? Sandbox::current().root() : folder);
        return ws().tabs().last();
    }
    // Four terminals in four panes, a to d in pane order.
    QList<TerminalSession*> fourPanes()
    {
        QList<TerminalSession*> t;
        for (int i = 0; i < 4; ++i)
            t << open();
        ws().changeLayout([&](PaneLayout& l) { l.setCount(4, ws().uids()); });
        ws().changeLayout([&](PaneLayout& l) {
            for (int i = 0; i < 4; ++i)
                l.paneSlots[i] = t[i]->uid();
            l.focus = 0;
        });
        return t;
    }
    QPoint centreOf(int pane) const
    {
        return PaneGrid::cellRect(pane, view->grid()->isVisible() ? ws_count() : 1, view->grid()->size()).center();
    }
    int ws_count() const { return store->mainWindow()->workspace()->layout().count; }
    static QString folderName(const QString& path) { return QDir(path).canonicalPath(); }

    std::shared_ptr<Prompter::Answers> answers;
    std::unique_ptr<TerminalWorkspaceView> view;
};
