// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;
class Store;

// The screens of the render modes that come from views built elsewhere:
// the program installs them before a render mode runs. A screen that has
// not been installed is reported as missing instead of being drawn.
namespace RenderHooks {

// How the code workspace is staged.
struct CodeWorkspaceStart
{
    QString root;                     // the project folder
    std::optional<QString> startFile; // the file opened first
    bool versions = false;            // the versions side in view
    bool compact = true;              // the compact layout, files side
};
using CodeWorkspace = std::function<QWidget*(Store& store, const CodeWorkspaceStart& start)>;
// The code workspace of "image", of every screen name the table lacks and
// of --render-ide.
void setCodeWorkspace(CodeWorkspace factory);
const CodeWorkspace& codeWorkspace();

// A screen of --render-ui by its name ("vista": the file preview of
// QUORVANTEL_RENDER_FILE); it replaces a built-in screen of that name.
using Screen = std::function<QWidget*(Store& store)>;
void setScreen(const QString& name, Screen factory);
// The installed screen of that name, or an empty function.
Screen screen(const QString& name);

} // namespace RenderHooks
