// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/DetailParts.h"

#include "terminalarea/widgets/SplitViewButton.h"
#include "terminalarea/widgets/TerminalWorkspaceView.h"
#include "terminals/TerminalSession.h"
#include "window/WindowModel.h"

SessionDetail::WindowParts DetailParts::make(Store& store, WindowModel& window)
{
    SessionDetail::WindowParts parts;
    TerminalWorkspace* workspace = window.workspace();
    parts.terminalArea = [&store, workspace](QWidget* parent) -> QWidget* {
        return new TerminalWorkspaceView(store, *workspace, parent);
    };
    parts.aimTerminalArea = [](QWidget* area, TerminalSession* current, const QString& folder,
                               std::function<void()> resume) {
        auto* view = static_cast<TerminalWorkspaceView*>(area);
        view->setFolder(folder);
        view->setResume(std::move(resume));
        view->setCurrent(current);
    };
    parts.splitViewButton = [workspace](QWidget* parent, std::function<void()> reveal) -> QWidget* {
        return new SplitViewButton(*workspace, std::move(reveal), parent);
    };
    return parts;
}
