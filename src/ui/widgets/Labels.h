// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

// The label looks every window shares: a plain line, the secondary colour,
// a caption, a heading and the screen title. All show plain text, so a text
// from outside never reads as markup, and wrap unless told not to.
namespace Labels {

enum class Wrap { lines, none };

// A plain-text label.
QLabel* plain(const QString& text, QWidget* parent, Wrap wrap = Wrap::lines);
// A text in the secondary colour.
QLabel* secondary(const QString& text, QWidget* parent, Wrap wrap = Wrap::lines);
// A caption: smaller, in the secondary colour.
QLabel* caption(const QString& text, QWidget* parent);
// A heading in bold at `scale` times the normal size.
QLabel* heading(const QString& text, double scale, QWidget* parent);
// The title of a screen, sheet or session: TypeScale::title2.
QLabel* title(const QString& text, QWidget* parent);

// Gives a checkable button of a segmented choice the look that shows the
// chosen segment: the palette's highlight.
void segment(QAbstractButton* button);

} // namespace Labels
