// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

// The few label looks the preferences, the feedback form and the About
// window share. All are plain text and wrap.
namespace Labels {

// A text in the secondary colour.
QLabel* secondary(const QString& text, QWidget* parent);
// A caption: smaller, in the secondary colour.
QLabel* caption(const QString& text, QWidget* parent);
// A heading in bold at `scale` times the normal size.
QLabel* heading(const QString& text, double scale, QWidget* parent);

// Gives a checkable button of a segmented choice the look that shows the
// chosen segment: the palette's highlight.
void segment(QAbstractButton* button);

} // namespace Labels
