// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;
class Store;
class UsageStore;
class UsageToolbarButton;

namespace UsageToolbar {

// The usage button of one window's toolbar, the last item of it: its own
// refresh loop runs from the button's showing to its window's closing and
// hands limit warnings to `store`; a click opens a fresh UsageDashboard as
// a window-modal sheet of the button's window.
UsageToolbarButton* button(Store& store, UsageStore& usage, QWidget* parent = nullptr);

} // namespace UsageToolbar
