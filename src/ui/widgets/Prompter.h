// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

// Every question and file panel of the program's views goes through here.
// Each is window-modal on `parent` (the active window when null) and opened
// with open(), so the call returns at once and no event loop nests; `done`
// runs later with the answer. A question's answer is the index of the
// button pressed, -1 for Escape or when the window went away; a panel's is
// the chosen path, nothing when cancelled or gone.
//
// Tests install Answers, which answer from a table instead of showing
// anything (still after the call returns, as the real panels do).
namespace Prompter {

using ButtonDone = std::function<void(int button)>;
using PathDone = std::function<void(const std::optional<QString>& path)>;

// An alert with `message`, the smaller `informative` text (both plain text)
// and `buttons` in order; the first is the default button.
void ask(QWidget* parent, const QString& message, const QString& informative, const QStringList& buttons,
         ButtonDone done);
// Every alert carries the program's icon (the desktop's information
// symbol while the program has none).
void giveIcon(QMessageBox* box);

// File panels open in `start` when it is an existing folder, else in the
// home folder (never in the process's working folder).
//
// A save panel proposing `suggestedName` (a path puts the panel in its
// folder); `nameFilters` as QFileDialog takes them ("Markdown (*.md)"),
// `defaultSuffix` added when the user typed none.
void saveFile(QWidget* parent, const QString& message, const QString& suggestedName, const QStringList& nameFilters,
              const QString& defaultSuffix, PathDone done);
// An open panel for one existing file, `button` naming the accept button.
void openFile(QWidget* parent, const QString& message, const QString& button, const QStringList& nameFilters,
              PathDone done, const QString& start = QString());
// A panel choosing one folder.
void folder(QWidget* parent, const QString& message, PathDone done);
// The same, `button` naming the accept button.
void folder(QWidget* parent, const QString& message, const QString& button, PathDone done,
            const QString& start = QString());

// What tests answer with. `button` gets the message and buttons; `path` gets
// the kind ("save", "open", "folder") and the message.
struct Answers
{
    std::function<int(const QString& message, const QStringList& buttons)> button;
    std::function<std::optional<QString>(const QString& kind, const QString& message)> path;
};
// Installs `answers` (nullptr gives the real panels back).
void install(std::shared_ptr<Answers> answers);

} // namespace Prompter
