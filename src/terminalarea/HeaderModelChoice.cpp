// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/HeaderModelChoice.h"

#include "terminalarea/ModelMenuModel.h"
#include "store/Store.h"
#include "launch/Models.h"
#include "launch/PendingSession.h"

// Works out what a session header shows about its model by trying candidates in a fixed order and
// returning at the first that fits. The choice asks the store for the focused terminal's session,
// then scans the pending launches for that terminal, and lastly falls back to the selected
// session. The title built here serves the pending case. Nothing is kept between calls.
QString HeaderModelChoice::launchTitle(Source source, const std::optional<QString>& model)
{
    QString title = ModelMenuModel::facts(source).toolName;
    if (model)
        title += QStringLiteral(" · ") + Models::displayName(*model, source);
    return title;
}

HeaderModelChoice::Choice HeaderModelChoice::choose(const Store& store, const TerminalSession* focused,
                                                    const SessionInfo& selected, bool followTerminal)
{
    Choice c;
    if (followTerminal && focused) {
        // Asked before the pending launches, so the static label gives way to the menu once the
        // store can name the session.
        if (std::optional<SessionInfo> listed = store.sessionOf(focused)) {
            c.kind = Choice::Kind::menu;
            c.session = std::move(listed);
            return c;
        }
        for (const PendingSession* pending : store.pending()) {
            if (pending->terminal() != focused)
                continue;
            const LaunchRecord& record = pending->record();
            c.kind = Choice::Kind::label;
            c.symbol = ModelMenuModel::facts(record.source).symbol;
            c.title = launchTitle(record.source, record.model);
            return c;
        }
    }
    if (selected.source != Source::chatgpt) {
        c.kind = Choice::Kind::menu;
        c.session = selected;
    }
    return c;
}
