// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The command-line words of the program, tested in one fixed order: "boveda"
// as the first argument, then the hidden status-line word as the first
// argument followed by a file, then the rows of CommandLine.cpp. A word that needs
// more words than follow its first occurrence does not match.
namespace CommandLine {

enum class Mode {
    Vault,
    ClaudeLimits, // hidden: the Claude tool's status-line command
    Backup,
    ImportChatGPT,
    List,
    SelfTest,
    RenderUI,
    RenderIDE,
    SmartBench,
    SmartTest,
    Render,
    L10n,
    Windowed,
};

// The mode chosen for `args` (element 0 is the executable and never tested)
// with the index of the word that matched (-1 for the windowed application).
struct Choice
{
    Mode kind = Mode::Windowed;
    int index = -1;
};

Choice choose(const QStringList& args);

} // namespace CommandLine
