// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/PaneHeaders.h"

#include "store/Store.h"
#include "base/L10n.h"
#include "launch/Models.h"
#include "launch/PendingSession.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"

// Computes what a terminal's tab, pane header and ended bar display, and carries their button
// presses to the store or the workspace. The display records are built from the terminal's current
// state and hold no link back to it, so a change shows only once they are computed again. Closing
// a tab takes two steps when a command is still running: the request reports that a confirmation
// is needed, and the confirmation then closes. The header joins the model chip with the list of
// places to move to, and a separate drag object keeps the one piece of gesture state.
PaneHeaders::Tab PaneHeaders::tab(const TerminalSession& term, bool selected, bool visible, bool hovered)
{
    Tab t;
    t.label = term.label();
    t.tooltip = term.folder();
    t.endedDot = !term.running();
    t.bold = selected;
    t.textColour = selected ? QStringLiteral("primary") : QStringLiteral("secondary");
    // The order of the tests is the precedence: a selected tab stays at 0.16 under the pointer,
    // and hovering gives 0.05 only to a tab that is neither selected nor visible.
    t.fillOpacity = selected ? 0.16 : visible ? 0.08 : hovered ? 0.05 : 0;
    t.borderOpacity = selected ? 0.22 : 0;
    t.closeOpacity = hovered || selected ? 1 : 0;
    t.closeFillOpacity = hovered ? 0.12 : 0;
    t.closeTooltip = tr_("Cerrar la pestaña");
    return t;
}

bool PaneHeaders::closeNeedsConfirmation(const TerminalSession& term)
{
    return term.running() && term.command().has_value();
}

PaneHeaders::CloseDialog PaneHeaders::closeDialog()
{
    return {tr_("¿Cerrar esta pestaña?"),
            tr_("La IA que está trabajando en ella se detendrá. La conversación guardada se puede reanudar después."),
            tr_("Cerrar"), tr_("Cancelar")};
}

bool PaneHeaders::requestClose(Store& store, TerminalSession* term)
{
    if (!term)
        return false;
    // True means the terminal is still open and the caller has to show the dialog. False covers
    // both a terminal closed here and a null one, so it doesn't prove that something was closed.
    if (closeNeedsConfirmation(*term))
        return true;
    store.close(term);
    return false;
}

void PaneHeaders::confirmClose(Store& store, TerminalSession* term)
{
    if (term)
        store.close(term);
}

QList<PaneHeaders::Place> PaneHeaders::places(const TerminalWorkspace& workspace, int pane)
{
    const PaneLayout& layout = workspace.layout();
    const QStringList names = PaneLayout::placeNames(layout.count);
    QList<Place> list;
    for (int j = 0; j < names.size(); ++j) {
        // Skipping keeps the original numbering: for pane 1 of three, the entries carry indices 0
        // and 2. move() needs these grid indices, not positions in the list.
        if (j == pane)
            continue;
        // The names set the number of places, and the slot list may be shorter, hence the bound
        // check before indexing.
        const TerminalSession* there = j < layout.paneSlots.size() ? workspace.tab(layout.paneSlots[j]) : nullptr;
        const QString what = there ? there->label() : tr_("Vista libre");
        list << Place{j, names[j] + QStringLiteral(" \u2014 ") + what};
    }
    return list;
}

void PaneHeaders::move(TerminalWorkspace& workspace, int pane, int place)
{
    workspace.changeLayout([&](PaneLayout& layout) { layout.swap(pane, place); });
}

QString PaneHeaders::sourceSymbol(Source source)
{
    // These symbols match the ones in ModelMenuModel::facts(); change both together, or a pending
    // launch's label and its later menu will show different symbols.
    switch (source) {
    case Source::claude:
        return QStringLiteral("sparkle");
    case Source::codex:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Source::chatgpt:
        return QStringLiteral("bubble.left.and.bubble.right.fill");
    }
    return {};
}

std::optional<PaneHeaders::ModelChip> PaneHeaders::modelChip(const Store& store, const TerminalSession* term)
{
    if (!term)
        return std::nullopt;
    if (std::optional<SessionInfo> served = store.sessionOf(term)) {
        ModelChip chip;
        chip.kind = ModelChip::Kind::modelMenu;
        chip.session = std::move(served);
        return chip;
    }
    for (const PendingSession* pending : store.pending()) {
        // Compares addresses, so the caller must pass the very terminal object the launch holds.
        if (pending->terminal() != term)
            continue;
        const LaunchRecord& record = pending->record();
        // Ends the search instead of continuing: the first launch in this terminal decides, even
        // when it names no model.
        if (!record.model)
            return std::nullopt;
        ModelChip chip;
        chip.kind = ModelChip::Kind::label;
        chip.text = Models::displayName(*record.model, record.source);
        chip.symbol = sourceSymbol(record.source);
        return chip;
    }
    return std::nullopt;
}

std::optional<PaneHeaders::Header> PaneHeaders::header(const Store& store, const TerminalWorkspace& workspace,
                                                       const TerminalSession& term, int pane, bool split, bool focused)
{
    if (!split)
        return std::nullopt;
    Header h;
    h.dotColour = term.running() ? QStringLiteral("green") : QStringLiteral("gray");
    h.label = term.label();
    h.bold = focused;
    h.textOpacity = focused ? 1 : 0.55;
    h.background = focused ? QStringLiteral("accent") : QStringLiteral("gray");
    h.backgroundOpacity = focused ? 0.45 : 1;
    h.backgroundWhite = focused ? 0 : 0.17;
    h.tooltip = tr_("Arrastra esta barra sobre otra vista para cambiarlas de lugar");
    h.chip = modelChip(store, &term);
    h.menu.symbol = QStringLiteral("arrow.up.and.down.and.arrow.left.and.right");
    h.menu.tooltip = tr_("Mover esta terminal a otro lugar. También puedes arrastrar esta barra sobre otra vista.");
    h.menu.accessibility = tr_("Mover esta terminal");
    h.menu.section = tr_("Cambiar de lugar con");
    h.menu.entries = places(workspace, pane);
    return h;
}

void PaneHeaders::HeaderDrag::changed(QPointF point)
{
    // Set before the callbacks run, so that an interruption raised from inside one of them still
    // reaches cancel.
    pressing = true;
    if (focus)
        focus();
    if (drag)
        drag(point);
}

void PaneHeaders::HeaderDrag::ended(QPointF point)
{
    // The drop comes before the release, so its handler can still use whatever cancel clears.
    // Since cancel also follows a successful drop, it must not undo the move.
    if (drop)
        drop(point);
    release();
}

void PaneHeaders::HeaderDrag::interrupted()
{
    release();
}

void PaneHeaders::HeaderDrag::release()
{
    // Makes cancel run once per press: an interruption arriving after a normal end finds the flag
    // down and does nothing. Clearing the flag before the call also stops a cancel handler that
    // re-enters from looping.
    if (!pressing)
        return;
    pressing = false;
    if (cancel)
        cancel();
}

std::optional<PaneHeaders::EndedBar> PaneHeaders::endedBar(const TerminalSession& term)
{
    if (term.running())
        return std::nullopt;
    return EndedBar{tr_("Terminal cerrada"), tr_("Volver a abrir"), QStringLiteral("arrow.clockwise"), tr_("Quitar")};
}

void PaneHeaders::reopen(Store& store, TerminalSession* term)
{
    if (term)
        store.restart(term);
}

// Closes without asking. The bar offering this exists only while the process is not running, a
// state in which closeNeedsConfirmation() is false as well.
void PaneHeaders::remove(Store& store, TerminalSession* term)
{
    if (term)
        store.close(term);
}
