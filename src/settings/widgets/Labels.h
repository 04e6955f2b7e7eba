// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace Labels
