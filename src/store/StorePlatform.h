// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class WindowModel;

// What the store asks of the desktop: panels, the clipboard, the browser,
// window raising and sheets. The store links no GUI library; the windowed
// application fills these in at start, and tests install fakes that record
// the calls and answer the panels. An empty member means "not available
// here": the store then does nothing for it and says so where a user asked.
struct StorePlatform
{
    // Puts plain text on the clipboard.
    std::function<void(const QString& text)> copyText;
    // A window-modal save panel proposing `suggestedName` that accepts only
    // files ending in "." + `extension` (for example "md"). It returns at
    // once; `done` gets the chosen path later, or nothing when the user
    // cancelled.
    std::function<void(const QString& suggestedName, const QString& extension,
                       std::function<void(const std::optional<QString>& path)> done)>
        chooseSaveFile;
    // A window-modal open panel for a ChatGPT export (a ZIP file or a JSON
    // file); `done` gets the chosen path later, or nothing when cancelled.
    std::function<void(std::function<void(const std::optional<QString>& path)> done)> chooseExportFile;
    // Opens an address with the desktop's default handler (the browser for
    // web pages); whether it could be handed over.
    std::function<bool(const QUrl& address)> openUrl;
    // Makes the window of `model` the active window, brings it to the front
    // and activates the application.
    std::function<void(WindowModel* model)> raiseWindow;
    // Whether a visible window shows a sheet now (any window-modal dialog:
    // a question, a panel, the new-session sheet). A new-session request
    // is dropped then rather than stacked on it.
    std::function<bool()> windowShowsSheet;
    // A window-modal alert with `message`, the smaller `informative` text and
    // the buttons in that order (the first is the default one). It returns
    // at once; `done` gets the index of the button pressed later, or -1 when
    // the alert was dismissed otherwise. Callers go on in `done` (the store
    // never waits for the answer in a nested event loop) and check there
    // that what they asked about still exists. Without it the store takes
    // every question as answered with "no".
    std::function<void(const QString& message, const QString& informative, const QStringList& buttons,
                       std::function<void(int answer)> done)>
        ask;
    // Shows the file selected in the file manager (the folder opened when
    // the file manager cannot select it).
    std::function<void(const QString& path)> revealFile;
};
