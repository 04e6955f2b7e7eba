// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointF>
#include <QString>

#include "catalogue/SessionInfo.h"

class Store;
class TerminalSession;
class TerminalWorkspace;

// What a terminal's tab and its pane show, as plain records a widget binds
// to, and what their buttons do through the store: the tab with its state
// and close rule, the header bar of a pane in a split grid with its model
// chip and move menu, and the bar of a terminal whose process has ended.
// Colours are named ("primary", "secondary", "accent", "green", "gray",
// "white"); opacities are fractions.
namespace PaneHeaders {

// ---- tabs ----

struct Tab
{
    QString label;               // the terminal's label, shortened in the middle
    QString tooltip;             // the terminal's folder
    bool endedDot = false;       // the grey dot while the process is not running
    bool bold = false;           // semibold when selected
    QString textColour;          // "primary" when selected, else "secondary"
    double fillOpacity = 0;      // primary at 0.16 selected, 0.08 visible, 0.05 hovered, else none
    double borderOpacity = 0;    // a 1-point primary border at 0.22 when selected
    double closeOpacity = 0;     // the close button: 1 while hovered or selected, else 0 (it keeps its place)
    double closeFillOpacity = 0; // its circle: primary at 0.12 while hovered
    QString closeTooltip;        // "Cerrar la pestaña"
    bool operator==(const Tab&) const = default;
};
// `selected`: the terminal stands in the focused pane; `visible`: in some pane.
Tab tab(const TerminalSession& term, bool selected, bool visible, bool hovered);

// Closing asks first only while a terminal started with a command (an AI
// tool or a resumed session) still runs.
bool closeNeedsConfirmation(const TerminalSession& term);

struct CloseDialog
{
    QString title; // "¿Cerrar esta pestaña?"
    QString message;
    QString confirm; // "Cerrar", destructive: closes the terminal
    QString cancel;  // "Cancelar": nothing
};
CloseDialog closeDialog();

// A click on a tab's close button: true when the confirmation is to be
// shown (nothing closed yet); otherwise the terminal is closed at once.
bool requestClose(Store& store, TerminalSession* term);
// "Cerrar" in the confirmation.
void confirmClose(Store& store, TerminalSession* term);

// ---- pane headers ----

// A place a pane can be sent to: another pane of the grid.
struct Place
{
    int index = 0;
    QString title; // "<position> — <label of its terminal>" or "<position> — Vista libre"
    bool operator==(const Place&) const = default;
};
// Every place other than `pane`, in pane order; empty with one pane. A slot
// that is empty, lies outside the layout's slots or holds a uid that is no
// tab counts as free.
QList<Place> places(const TerminalWorkspace& workspace, int pane);
// Choosing a place in the move menu: the two places exchange what they hold.
void move(TerminalWorkspace& workspace, int pane, int place);

struct ModelChip
{
    enum class Kind { modelMenu, label };
    Kind kind = Kind::label;
    // modelMenu: the compact model menu of the listed session the terminal serves.
    std::optional<SessionInfo> session;
    // label: the model chosen for a pending launch, with its tool's symbol.
    QString text;
    QString symbol;
};
// The chip of a terminal: the model menu of its listed session; else the
// chosen model of the first pending launch running in this very terminal;
// else none (also when that launch chose no model).
std::optional<ModelChip> modelChip(const Store& store, const TerminalSession* term);
// The symbol of a source on a model chip.
QString sourceSymbol(Source source);

struct MoveMenu
{
    QString symbol; // "arrow.up.and.down.and.arrow.left.and.right"
    QString tooltip;
    QString accessibility; // "Mover esta terminal"
    QString section;       // "Cambiar de lugar con"
    QList<Place> entries;  // each titled with its place's title
};

struct Header
{
    QString dotColour; // "green" while running, else "gray"
    QString label;
    bool bold = false; // semibold when focused
    QString textColour = QStringLiteral("white");
    double textOpacity = 1; // 1 when focused, else 0.55
    QString background;     // "accent" at 0.45 when focused, else an sRGB grey
    double backgroundOpacity = 1;
    double backgroundWhite = 0; // the grey's white level (0.17) when not focused
    QString tooltip;
    std::optional<ModelChip> chip;
    MoveMenu menu;
};
// The header bar of the pane `pane` showing `term`; none unless the grid is split.
std::optional<Header> header(const Store& store, const TerminalWorkspace& workspace, const TerminalSession& term,
                             int pane, bool split, bool focused);

// The drag of a header bar, from the press on (it starts at zero distance):
// every change, the press included, focuses the pane and reports the
// pointer; a normal end reports the drop; and whenever the press ends, in
// any way, the drag is cancelled. A plain click thus focuses the pane and
// drops it on its own place, which moves nothing. Points are in the grid's
// coordinate space.
struct HeaderDrag
{
    std::function<void()> focus;
    std::function<void(QPointF)> drag;
    std::function<void(QPointF)> drop;
    std::function<void()> cancel;
    bool pressing = false;

    void changed(QPointF point);
    void ended(QPointF point);
    // The gesture was taken away (another view took the pointer, the
    // window lost it): no drop.
    void interrupted();

private:
    void release();
};

// ---- the ended bar ----

struct EndedBar
{
    QString text;         // "Terminal cerrada"
    QString reopen;       // "Volver a abrir"
    QString reopenSymbol; // "arrow.clockwise"
    QString remove;       // "Quitar"
};
// Shown while the terminal's process is not running.
std::optional<EndedBar> endedBar(const TerminalSession& term);
// "Volver a abrir": a fresh terminal with the same session, name, folder
// and command in the same tab and pane.
void reopen(Store& store, TerminalSession* term);
// "Quitar": the terminal is closed out of every holder.
void remove(Store& store, TerminalSession* term);

} // namespace PaneHeaders
