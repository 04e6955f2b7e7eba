// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Keeps a window that shows vault content out of screenshots, recordings and
// screen sharing where the desktop can do that. Neither X11 nor Wayland
// offers such an exclusion to applications, so here the protection is only
// asked for and reported as unsupported: no text of the vault claims it, and
// the notices tell the user that the window does appear in captures.
namespace PrivateWindow {

enum class Protection { excluded, unsupported };

// Asks for the exclusion of the window that holds `widget` (the vault window
// or one of its sheets) and marks it as private.
Protection protect(QWidget* widget);

// What this desktop gives.
Protection available();

// Whether protect() was asked for the window of `widget`.
bool isMarked(const QWidget* widget);

} // namespace PrivateWindow
