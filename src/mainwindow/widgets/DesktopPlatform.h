// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QUrl>

class QWidget;
class Store;
class WindowModel;

// The desktop services behind the Store's StorePlatform, one member per
// service: questions and file panels through the Prompter (window-modal,
// opened with open(), so no store operation waits in a nested event loop),
// the clipboard, the browser, the file manager (FileManager::reveal),
// raising windows. The new-session sheet is presented by each window's
// content while its model's showNewSession is up.
namespace DesktopPlatform {

// The platform window that shows `model`, null when none does.
using WindowOf = std::function<QWidget*(const WindowModel* model)>;

// Fills every member of the store's platform; `windowOf` finds the
// window of a model (the active window stands in when it finds none).
void install(Store& store, WindowOf windowOf);

// The services one by one, as install() hands them to the store.
void copyText(const QString& text);
bool openUrl(const QUrl& address);
// Shows (un-minimising), raises and activates `window`. The activation
// token of the last hand-over (see rememberActivationToken) goes with it
// once: Wayland raises only with one, X11 takes it as the startup id.
void raise(QWidget* window);
// Keeps the desktop's activation token handed over by a later start for
// the next raise.
void rememberActivationToken(const QString& token);
// Whether a visible window shows a sheet: any visible window-modal dialog
// whose window is visible.
bool windowShowsSheet();

} // namespace DesktopPlatform
