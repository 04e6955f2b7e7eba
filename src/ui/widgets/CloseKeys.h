// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The keys that close a side window: Ctrl+W (and whatever the desktop binds
// to closing) and Escape. Escape closes the window only when nothing inside
// took it first: an open popup, a sheet or a field that uses the key
// (a search bar, a rename) answers it on its own.
namespace CloseKeys {
void install(QWidget* window);
} // namespace CloseKeys
