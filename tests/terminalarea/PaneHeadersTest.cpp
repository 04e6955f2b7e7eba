// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPointer>

#include "SidebarSupport.h"
#include "TerminalSupport.h"
#include "terminalarea/PaneHeaders.h"
#include "launch/Models.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

// Tabs, pane headers and the ended bar over a store with real terminals
// (the login shell, and "claude" or "codex" as the command, which need not
// exist: the shell stays after the command fails).

namespace {

// Checks the plain values PaneHeaders computes for tabs, pane headers, model chips and the ended
// bar, and the actions it carries out on a store, without any widget. The store tests open
// terminals through the store into the active window's workspace, shape its panes with
// changeLayout, then compare what PaneHeaders returns or what the workspace looks like after the
// action. Because the terminals run real processes, TearDown stops whatever still sits in a tab.
// The header drag test needs no store: it logs the callbacks and compares their order.
class Panes : public SidebarStore
{
protected:
    void TearDown() override
    {
        // Goes through the windows' tabs, so a terminal that a test already closed is not touched
        // again. GoogleTest runs this before it destroys the fixture, while the store can still be
        // asked.
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
    }
    // Dereferences the active window unchecked, so a test needs one before it calls this.
    TerminalWorkspace& ws() { return *store->active()->workspace(); }
    TerminalSession* open(TerminalKind kind)
    {
        // The new terminal is expected at the end of the active window's tabs, which is how open()
        // finds it. The returned pointer is borrowed: closing the tab leads to its deletion.
        store->newTerminal(kind, Sandbox::current().root());
        return ws().tabs().last();
    }
    static bool end(TerminalSession* t)
    {
        // The process may still be running when stop() returns, so the end is awaited for up to 15
        // seconds. On a timeout this returns false, which is why callers wrap it in ASSERT_TRUE.
        t->stop();
        return waitFor([&] { return !t->running(); }, 15000);
    }
};

} // namespace

TEST_F(Panes, TabLooksByItsState)
{
    TerminalSession* t = open(TerminalKind::shell);
    struct Case
    {
        bool selected, visible, hovered;
        double fill, border, close, closeFill;
    };
    // A selected tab keeps its fill of 0.16 and its border under the pointer. The close button
    // shows when the tab is selected or hovered, and gets its own fill of 0.12 on hover alone. A
    // tab that is neither selected nor visible has no fill until hovered: {false, false, true}
    // gives 0.05.
    const Case cases[] = {
        {true, true, false, 0.16, 0.22, 1, 0}, {true, true, true, 0.16, 0.22, 1, 0.12},
        {false, true, false, 0.08, 0, 0, 0},   {false, true, true, 0.08, 0, 1, 0.12},
        {false, false, false, 0, 0, 0, 0},     {false, false, true, 0.05, 0, 1, 0.12},
    };
    for (const Case& c : cases) {
        const PaneHeaders::Tab tab = PaneHeaders::tab(*t, c.selected, c.visible, c.hovered);
        // Names the failing row by its three flags: selected and visible but not hovered reads
        // "110".
        const std::string what = std::to_string(c.selected) + std::to_string(c.visible) + std::to_string(c.hovered);
        EXPECT_DOUBLE_EQ(tab.fillOpacity, c.fill) << what;
        EXPECT_DOUBLE_EQ(tab.borderOpacity, c.border) << what;
        EXPECT_DOUBLE_EQ(tab.closeOpacity, c.close) << what;
        EXPECT_DOUBLE_EQ(tab.closeFillOpacity, c.closeFill) << what;
        EXPECT_EQ(tab.bold, c.selected);
        EXPECT_EQ(tab.textColour, c.selected ? QStringLiteral("primary") : QStringLiteral("secondary"));
        EXPECT_EQ(tab.label, t->label());
        EXPECT_EQ(tab.tooltip, Sandbox::current().root());
        EXPECT_EQ(tab.closeTooltip, QStringLiteral("Cerrar la pestaña"));
        EXPECT_FALSE(tab.endedDot);
    }
    // Ended after the table, because the loop expects no ended dot on a running terminal.
    ASSERT_TRUE(end(t));
    EXPECT_TRUE(PaneHeaders::tab(*t, true, true, false).endedDot);
}

TEST_F(Panes, ClosingAsksOnlyWhileAToolRuns)
{
    const PaneHeaders::CloseDialog dialog = PaneHeaders::closeDialog();
    EXPECT_EQ(dialog.title, QStringLiteral("¿Cerrar esta pestaña?"));
    EXPECT_EQ(dialog.message, QStringLiteral("La IA que está trabajando en ella se detendrá. La conversación "
                                             "guardada se puede reanudar después."));
    EXPECT_EQ(dialog.confirm, QStringLiteral("Cerrar"));
    EXPECT_EQ(dialog.cancel, QStringLiteral("Cancelar"));

    // A plain shell closes at once.
    QPointer<TerminalSession> shell = open(TerminalKind::shell);
    EXPECT_FALSE(PaneHeaders::closeNeedsConfirmation(*shell));
    // False means there is nothing to ask and the tab has already been closed, so the tab list is
    // empty straight away.
    EXPECT_FALSE(PaneHeaders::requestClose(*store, shell));
    EXPECT_TRUE(ws().tabs().isEmpty());

    // A running tool asks; cancelling leaves it running; "Cerrar" closes it.
    QPointer<TerminalSession> tool = open(TerminalKind::claude);
    // The claude command need not exist: the shell behind it keeps the terminal running, and that
    // is what makes closing it ask.
    ASSERT_TRUE(tool->running());
    // True means nothing was closed yet. The caller has to show the dialog and call confirmClose
    // if the user agrees; cancelling needs no call.
    EXPECT_TRUE(PaneHeaders::requestClose(*store, tool));
    EXPECT_TRUE(tool->running());
    EXPECT_EQ(ws().tabs(), QList<TerminalSession*>{tool.data()});
    PaneHeaders::confirmClose(*store, tool);
    EXPECT_TRUE(ws().tabs().isEmpty());

    // A tool terminal whose process ended closes without asking.
    QPointer<TerminalSession> ended = open(TerminalKind::codex);
    ASSERT_TRUE(end(ended));
    EXPECT_FALSE(PaneHeaders::closeNeedsConfirmation(*ended));
    EXPECT_FALSE(PaneHeaders::requestClose(*store, ended));
    EXPECT_TRUE(ws().tabs().isEmpty());
    // A QPointer turns null when its object is destroyed, so once pending deletions have run the
    // three nulls prove that closing does not leave sessions behind.
    flushDeletes();
    EXPECT_TRUE(shell.isNull() && tool.isNull() && ended.isNull());
}

TEST_F(Panes, PlacesOfTheMoveMenu)
{
    TerminalSession* a = open(TerminalKind::shell);
    // One pane: no places, and no header bar.
    EXPECT_TRUE(PaneHeaders::places(ws(), 0).isEmpty());
    EXPECT_FALSE(PaneHeaders::header(*store, ws(), *a, 0, false, true).has_value());

    ws().changeLayout([](PaneLayout& l) { l.setCount(2, {}); });
    // The slots are written out by hand so the test does not depend on how setCount fills them: a
    // on the left, nothing on the right.
    ws().changeLayout([&](PaneLayout& l) { l.paneSlots = {a->uid(), std::nullopt}; });
    const QString dash = QStringLiteral(" \u2014 ");
    // The menu offers the other panes, not the one asked from. From pane 0 that is place 1, which
    // is free; from pane 1 it is place 0, named after a.
    const QList<PaneHeaders::Place> left = {{1, QStringLiteral("Derecha") + dash + QStringLiteral("Vista libre")}};
    const QList<PaneHeaders::Place> right = {{0, QStringLiteral("Izquierda") + dash + a->label()}};
    EXPECT_EQ(PaneHeaders::places(ws(), 0), left);
    EXPECT_EQ(PaneHeaders::places(ws(), 1), right);

    // Four panes: a in place 0, b in place 2, place 3 empty, place 1 a uid that is no tab.
    TerminalSession* b = open(TerminalKind::shell);
    // Opening b may have altered the layout, so count, slots and focus are all set again.
    ws().changeLayout([&](PaneLayout& l) {
        l.setCount(4, {});
        l.paneSlots = {a->uid(), QUuid::createUuid(), b->uid(), std::nullopt};
        l.focus = 0;
    });
    // Asked from pane 1, so index 1 is left out and 0, 2 and 3 follow in index order.
    const QList<PaneHeaders::Place> expected = {
        {0, QStringLiteral("Arriba a la izquierda") + dash + a->label()},
        {2, QStringLiteral("Abajo a la izquierda") + dash + b->label()},
        {3, QStringLiteral("Abajo a la derecha") + dash + QStringLiteral("Vista libre")},
    };
    EXPECT_EQ(PaneHeaders::places(ws(), 1), expected);
    // A layout whose slots fall short of its count names the missing place free.
    PaneLayout shortLayout = ws().layout();
    // Leaves three slots while the count stays at four, so index 3 has no slot to read and must
    // still be offered as free.
    ws().changeLayout([](PaneLayout& l) { l.paneSlots.removeLast(); });
    EXPECT_EQ(PaneHeaders::places(ws(), 0).last().title,
              QStringLiteral("Abajo a la derecha") + dash + QStringLiteral("Vista libre"));
    // Despite its name, shortLayout holds the four full slots saved before the cut. They have to
    // be back before the move below, which goes to slot 3.
    ws().changeLayout([&](PaneLayout& l) { l = shortLayout; });

    // Choosing a place swaps the two and focuses the moved terminal.
    PaneHeaders::move(ws(), 0, 3);
    // Slot 3 was empty, so the swap leaves slot 0 empty: a, unknown, b, none becomes none,
    // unknown, b, a, and the focus goes from 0 to 3.
    EXPECT_EQ(ws().layout().paneSlots[3], a->uid());
    EXPECT_FALSE(ws().layout().paneSlots[0].has_value());
    EXPECT_EQ(ws().layout().focus, 3);
}

TEST_F(Panes, HeaderTexts)
{
    TerminalSession* a = open(TerminalKind::shell);
    open(TerminalKind::shell);
    // Both terminals are handed to setCount, and the pane a landed in is looked up afterwards
    // instead of assumed.
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    ASSERT_TRUE(ws().layout().slotOf(a->uid()));
    const int pane = *ws().layout().slotOf(a->uid());

    // The last argument is the focus: it decides the weight, text opacity and background, while
    // the dot follows the terminal's state.
    const std::optional<PaneHeaders::Header> focused = PaneHeaders::header(*store, ws(), *a, pane, true, true);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->dotColour, QStringLiteral("green"));
    EXPECT_EQ(focused->label, a->label());
    EXPECT_TRUE(focused->bold);
    EXPECT_DOUBLE_EQ(focused->textOpacity, 1);
    EXPECT_EQ(focused->background, QStringLiteral("accent"));
    EXPECT_DOUBLE_EQ(focused->backgroundOpacity, 0.45);
    EXPECT_EQ(focused->tooltip, QStringLiteral("Arrastra esta barra sobre otra vista para cambiarlas de lugar"));
    EXPECT_FALSE(focused->chip.has_value()); // a plain shell has no chip
    EXPECT_EQ(focused->menu.symbol, QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"));
    EXPECT_EQ(focused->menu.tooltip, QStringLiteral("Mover esta terminal a otro lugar. También puedes arrastrar "
                                                    "esta barra sobre otra vista."));
    EXPECT_EQ(focused->menu.accessibility, QStringLiteral("Mover esta terminal"));
    EXPECT_EQ(focused->menu.section, QStringLiteral("Cambiar de lugar con"));
    EXPECT_EQ(focused->menu.entries, PaneHeaders::places(ws(), pane));
    // One entry for each other pane, so two panes give one entry.
    EXPECT_EQ(focused->menu.entries.size(), ws().layout().count - 1);

    ASSERT_TRUE(end(a));
    // An ended terminal keeps its header. The gray dot comes from the ended process, the paler
    // look from the focus argument now being false.
    const std::optional<PaneHeaders::Header> other = PaneHeaders::header(*store, ws(), *a, pane, true, false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->dotColour, QStringLiteral("gray"));
    EXPECT_FALSE(other->bold);
    EXPECT_DOUBLE_EQ(other->textOpacity, 0.55);
    EXPECT_EQ(other->background, QStringLiteral("gray"));
    EXPECT_DOUBLE_EQ(other->backgroundOpacity, 1);
    EXPECT_DOUBLE_EQ(other->backgroundWhite, 0.17);
}

TEST_F(Panes, ModelChipOfAPendingLaunchThenOfItsSession)
{
    TerminalSession* t = open(TerminalKind::claude);
    // A tool terminal with neither a tracked launch nor a session has no model to show.
    EXPECT_FALSE(PaneHeaders::modelChip(*store, t).has_value());

    const QString model = Models::claude().last().id;
    LaunchRecord record;
    record.name = QStringLiteral("Nueva");
    record.cwd = t->folder();
    record.source = Source::claude;
    record.model = model;
    store->track(record, t);
    std::optional<PaneHeaders::ModelChip> chip = PaneHeaders::modelChip(*store, t);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->kind, PaneHeaders::ModelChip::Kind::label);
    EXPECT_EQ(chip->text, Models::displayName(model, Source::claude));
    EXPECT_FALSE(chip->text.isEmpty());
    EXPECT_EQ(chip->symbol, QStringLiteral("sparkle"));

    // A launch without a model: no chip.
    LaunchRecord none = record;
    none.model.reset();
    // Replaces the record inside the same pending launch, which stays tied to the terminal, so the
    // missing chip is due to the missing model alone.
    store->pending().first()->setRecord(none);
    EXPECT_FALSE(PaneHeaders::modelChip(*store, t).has_value());

    // Matched to a listed session: that session's model menu.
    const SessionInfo s = session(QStringLiteral("s1"), Source::claude, t->folder(), QStringLiteral("hola"));
    list({s});
    store->setTerminal(s.id, t);
    // With the pending launch gone, the chip can come from nowhere but the session now linked to
    // the terminal.
    store->removePending(store->pending().first()->id());
    chip = PaneHeaders::modelChip(*store, t);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->kind, PaneHeaders::ModelChip::Kind::modelMenu);
    ASSERT_TRUE(chip->session);
    EXPECT_EQ(chip->session->id, s.id);
}

TEST_F(Panes, SourceSymbols)
{
    // The same symbol that the label chip of a Claude launch carries.
    EXPECT_EQ(PaneHeaders::sourceSymbol(Source::claude), QStringLiteral("sparkle"));
    EXPECT_EQ(PaneHeaders::sourceSymbol(Source::codex), QStringLiteral("chevron.left.forwardslash.chevron.right"));
    EXPECT_EQ(PaneHeaders::sourceSymbol(Source::chatgpt), QStringLiteral("bubble.left.and.bubble.right.fill"));
}

TEST_F(Panes, EndedBarReopensOrRemoves)
{
    TerminalSession* a = open(TerminalKind::codex);
    open(TerminalKind::shell);
    // The codex terminal was opened first, so its replacement is looked for at the front of the
    // tabs below.
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    EXPECT_FALSE(PaneHeaders::endedBar(*a).has_value());
    ASSERT_TRUE(end(a));
    const std::optional<PaneHeaders::EndedBar> bar = PaneHeaders::endedBar(*a);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text, QStringLiteral("Terminal cerrada"));
    EXPECT_EQ(bar->reopen, QStringLiteral("Volver a abrir"));
    EXPECT_EQ(bar->reopenSymbol, QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(bar->remove, QStringLiteral("Quitar"));

    // "Volver a abrir": a fresh running terminal in the same tab and pane.
    ASSERT_TRUE(ws().layout().slotOf(a->uid()));
    const int pane = *ws().layout().slotOf(a->uid());
    PaneHeaders::reopen(*store, a);
    ASSERT_EQ(ws().tabs().size(), 2);
    TerminalSession* fresh = ws().tabs().first();
    // Reads a after reopen, so the old session must outlive that call. The new uid differs, which
    // means the pane's slot had to be rewritten to keep the place.
    EXPECT_NE(fresh->uid(), a->uid());
    EXPECT_TRUE(fresh->running());
    EXPECT_EQ(fresh->command(), QStringLiteral("codex"));
    EXPECT_EQ(ws().layout().slotOf(fresh->uid()), pane);
    EXPECT_FALSE(PaneHeaders::endedBar(*fresh).has_value());

    // "Quitar": out of the window.
    ASSERT_TRUE(end(fresh));
    PaneHeaders::remove(*store, fresh);
    ASSERT_EQ(ws().tabs().size(), 1);
    // The remaining tab is the plain shell, recognised by having no command.
    EXPECT_FALSE(ws().tabs().first()->command().has_value());
}

TEST(HeaderDrag, ClickDragAndInterruption)
{
    // Declared before the drag object, whose callbacks hold a reference to it.
    QStringList events;
    PaneHeaders::HeaderDrag d;
    d.focus = [&] { events << QStringLiteral("focus"); };
    d.drag = [&](QPointF p) { events << QStringLiteral("drag %1,%2").arg(p.x()).arg(p.y()); };
    d.drop = [&](QPointF p) { events << QStringLiteral("drop %1,%2").arg(p.x()).arg(p.y()); };
    d.cancel = [&] { events << QStringLiteral("cancel"); };

    // A plain click: the press reports a drag at the click point, the release drops there.
    d.changed(QPointF(5, 6));
    EXPECT_TRUE(d.pressing);
    d.ended(QPointF(5, 6));
    EXPECT_FALSE(d.pressing);
    // Cancel also follows a drop, so it serves as the clean-up after either ending.
    EXPECT_EQ(events, (QStringList{"focus", "drag 5,6", "drop 5,6", "cancel"}));

    // A drag that moves, then is interrupted: no drop, one cancel.
    events.clear();
    d.changed(QPointF(1, 1));
    d.changed(QPointF(30, 40));
    // The first interruption ends the press and cancels; the second finds no press and stays
    // silent.
    d.interrupted();
    d.interrupted();
    // Focus is reported again with each change, ahead of the drag point.
    EXPECT_EQ(events, (QStringList{"focus", "drag 1,1", "focus", "drag 30,40", "cancel"}));
    EXPECT_FALSE(d.pressing);

    // Without callbacks nothing breaks.
    PaneHeaders::HeaderDrag bare;
    bare.changed(QPointF());
    bare.ended(QPointF());
    EXPECT_FALSE(bare.pressing);
}
