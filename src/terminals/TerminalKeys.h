// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "terminals/TerminalScreen.h"

// What a key press in a terminal view means, as a pure function of the key,
// its modifiers and the text it types: one of the view's own commands
// (copy, paste, scrolling by a page), or the steps that go to the program.
// The escape sequences themselves come from the screen, which knows the
// modes the program set (application cursor keys and the like).
namespace TerminalKeys {

enum class Command { none, copy, paste, scrollPageUp, scrollPageDown };

struct Step
{
    enum class Kind { key, character, byte };
    Kind kind = Kind::key;
    TerminalScreen::Key key = TerminalScreen::Key::Enter; // kind key
    char32_t character = 0;                               // kind character or byte
    int mods = 0;                                         // TerminalScreen::kShift | kAlt | kCtrl
    friend bool operator==(const Step&, const Step&) = default;
};

struct Input
{
    Command command = Command::none;
    QList<Step> steps;
    // Whether the view takes the press (a command or anything sent).
    bool handled() const { return command != Command::none || !steps.isEmpty(); }
};

// The screen's modifier bits of Qt's modifiers.
int modifiers(Qt::KeyboardModifiers modifiers);

// `key` is a Qt::Key, `text` the event's text.
Input translate(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// Whether a press in a focused terminal is left to the application rather
// than sent to the program: the application's own shortcuts (Ctrl+Q,
// Ctrl+N, Ctrl+O, Ctrl+Shift+B, Ctrl+Shift+D, Ctrl+,) and Ctrl with Tab
// (which takes the keyboard out of the terminal), Page Up or Page Down.
// Every other key, with any modifiers, reaches the program.
bool keptByApplication(int key, Qt::KeyboardModifiers modifiers);

} // namespace TerminalKeys
