// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "catalogue/SessionInfo.h"

class Store;
class TerminalSession;

// Which conversation the model chip of a session header shows, decided
// afresh at every redraw: on the terminal tab the focused pane's session,
// or a static label for a launch no rescan has matched yet; otherwise (and
// as the fall-back) the selected session; nothing for a ChatGPT
// conversation.
namespace HeaderModelChoice {

struct Choice
{
    enum class Kind { menu, label, none };
    Kind kind = Kind::none;
    // menu: the session whose model menu is shown in its full look; its id
    // is the menu's identity, so another session means a fresh menu.
    std::optional<SessionInfo> session;
    // label: the launch's tool symbol and its title, shown as they stand
    // in the callout font, semibold.
    QString symbol;
    QString title;

    friend bool operator==(const Choice&, const Choice&) = default;
};

// `focused` is the terminal of the window's focused pane, or null.
Choice choose(const Store& store, const TerminalSession* focused, const SessionInfo& selected, bool followTerminal);

// The label of a pending launch: the tool name, then " · " and the model's
// catalogue name when the launch names one.
QString launchTitle(Source source, const std::optional<QString>& model);

} // namespace HeaderModelChoice
