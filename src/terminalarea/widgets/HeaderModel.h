// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "catalogue/SessionInfo.h"
#include "terminalarea/HeaderModelChoice.h"
#include "terminalarea/widgets/ModelMenu.h"

class QLabel;

class Store;
class TerminalWorkspace;
class UsageStore;

// The model chip of the session header. Recomputed with
// `HeaderModelChoice::choose` whenever the window's terminals, the store or
// the detail's tab change: the full `ModelMenu` of the session it names (a
// fresh one whenever that session changes), the static label of a pending
// launch, or nothing.
class HeaderModel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderModel)

public:
    // `workspace` is the window's terminal area (may be null);
    // `followTerminal` says whether the detail shows its terminal tab.
    HeaderModel(Store& store, UsageStore& usage, TerminalWorkspace* workspace, const SessionInfo& selected,
                std::function<bool()> followTerminal, QWidget* parent = nullptr);

    // The session the detail shows changed.
    void setSelected(const SessionInfo& selected);
    void refresh();

    const HeaderModelChoice::Choice& choice() const { return m_choice; }
    // The menu shown, or null.
    ModelMenu* menu() const { return m_menu; }
    // The static label of a pending launch (hidden unless that case applies).
    QLabel* label() const { return m_label; }
    QLabel* labelIcon() const { return m_labelIcon; }

private:
    Store& m_store;
    UsageStore& m_usage;
    QPointer<TerminalWorkspace> m_workspace;
    SessionInfo m_selected;
    std::function<bool()> m_followTerminal;
    HeaderModelChoice::Choice m_choice;
    bool m_chosen = false;
    QPointer<ModelMenu> m_menu;
    QWidget* m_labelRow = nullptr;
    QLabel* m_labelIcon = nullptr;
    QLabel* m_label = nullptr;
};
