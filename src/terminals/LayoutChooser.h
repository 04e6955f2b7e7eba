// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

class TerminalWorkspace;

// The pane-arrangement button of the session header, as data a widget
// binds to: the icon it shows, whether it is marked active, the four
// choices of its popover and what choosing one does to the window's
// workspace. The popover's open flag is the widget's own state.
namespace LayoutChooser {

// The outline of a layout icon in a rectangle: a rounded rectangle with
// corner radius 0.18 × the height, and the lines that divide it into the
// panes of `count` (pane order as in PaneLayout). Any count other than 2,
// 3 or 4 gives the rounded rectangle alone. Callers stroke it.
struct Glyph
{
    QRectF frame;
    double cornerRadius = 0;
    QList<QLineF> lines;
    bool operator==(const Glyph&) const = default;
};
Glyph glyph(int count, const QRectF& rect);

// The icon's stroke: 1.8 points with round joins; frames in points.
inline constexpr double kStrokeWidth = 1.8;
inline constexpr double kButtonIconWidth = 17;
inline constexpr double kButtonIconHeight = 14;
inline constexpr double kChoiceIconWidth = 40;
inline constexpr double kChoiceIconHeight = 32;

struct Button
{
    int glyphCount = 2;  // the layout's count when 3 or 4, else 2
    bool active = false; // more than one pane
    QString help;        // tooltip
    QString accessibility;
    bool operator==(const Button&) const = default;
};
Button button(const TerminalWorkspace& workspace);

struct Choice
{
    int count = 1;
    QString caption;       // "Una", then the digit
    QString accessibility; // "Una vista", "2 vistas"...
    bool current = false;  // drawn in the accent colour on its 18 % fill
    bool operator==(const Choice&) const = default;
};
// The four choices, for one to four panes, in that order.
QList<Choice> choices(const TerminalWorkspace& workspace);

// Sets the number of panes to `count` with the rule that keeps the focused
// terminal (the open tabs fill new panes in tab order), then runs `reveal`.
// Choosing the current count still closes the panes up and fills empty
// ones with hidden tabs.
void choose(TerminalWorkspace& workspace, int count, const std::function<void()>& reveal);

} // namespace LayoutChooser
