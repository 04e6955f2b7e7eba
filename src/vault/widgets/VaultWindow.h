// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;
class VaultModel;

// The vault's own window, "Bóveda segura": 780×540 at first, never smaller
// than 700×480, not restored at the next start, deleted when it closes.
// Closing it (title bar, Ctrl+W, "No acepto") locks the vault and drops its
// views; the shared vault model outlives it.
namespace VaultWindow {

// "quorvantel-vault": the window's object name, by which the activity
// monitor knows it and its sheets.
QString identifier();

// Builds the window over VaultModel::shared() (consent read from the
// settings now) or brings the open one to the front. GUI thread only.
void show();

// The open window, or none.
QWidget* window();

// Builds (without showing) a window over `model` with the desktop's
// clipboard; show() builds it over the shared model.
QWidget* build(VaultModel& model);

} // namespace VaultWindow
