// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "terminals/TerminalKeys.h"

using TerminalKeys::Command;
using TerminalKeys::Step;
using Screen = TerminalScreen;

namespace {

Step key(Screen::Key k, int mods = 0)
{
    return {Step::Kind::key, k, 0, mods};
}

Step character(char32_t c, int mods = 0)
{
    return {Step::Kind::character, Screen::Key::Enter, c, mods};
}

Step byte(char32_t c)
{
    return {Step::Kind::byte, Screen::Key::Enter, c, 0};
}

} // namespace

TEST(TerminalKeys, EachPressMeansOneCommandOrTheStepsSentToTheProgram)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Command command;
        QList<Step> steps;
    } cases[] = {
        {"Ctrl+Shift+C copies", Qt::Key_C, ctrlShift, QString(), Command::copy, {}},
        {"Ctrl+Shift+V pastes", Qt::Key_V, ctrlShift, QString(), Command::paste, {}},
        {"Shift+Insert pastes", Qt::Key_Insert, Qt::ShiftModifier, QString(), Command::paste, {}},
        {"Shift+PageUp scrolls back", Qt::Key_PageUp, Qt::ShiftModifier, QString(), Command::scrollPageUp, {}},
        {"Shift+PageDown scrolls on", Qt::Key_PageDown, Qt::ShiftModifier, QString(), Command::scrollPageDown, {}},
        {"PageUp alone goes to the program",
         Qt::Key_PageUp,
         none,
         QString(),
         Command::none,
         {key(Screen::Key::PageUp)}},
        {"Return", Qt::Key_Return, none, QStringLiteral("\r"), Command::none, {key(Screen::Key::Enter)}},
        {"keypad Enter", Qt::Key_Enter, none, QStringLiteral("\r"), Command::none, {key(Screen::Key::Enter)}},
        {"Shift+Tab keeps its Shift",
         Qt::Key_Backtab,
         none,
         QString(),
         Command::none,
         {key(Screen::Key::Tab, Screen::kShift)}},
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, QString(), Command::none, {key(Screen::Key::Up, Screen::kCtrl)}},
        {"Alt+F5", Qt::Key_F5, Qt::AltModifier, QString(), Command::none, {key(Screen::Key::F5, Screen::kAlt)}},
        {"Ctrl+C is the letter with Ctrl",
         Qt::Key_C,
         Qt::ControlModifier,
         QStringLiteral("\x03"),
         Command::none,
         {character(U'c', Screen::kCtrl)}},
        {"Ctrl+Space",
         Qt::Key_Space,
         Qt::ControlModifier,
         QStringLiteral(" "),
         Command::none,
         {character(U' ', Screen::kCtrl)}},
        {"typed text drops Shift", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), Command::none, {character(U'A')}},
        {"Alt+letter keeps Alt",
         Qt::Key_X,
         Qt::AltModifier,
         QStringLiteral("x"),
         Command::none,
         {character(U'x', Screen::kAlt)}},
        {"a character beyond the BMP", 0, none, QStringLiteral("😀"), Command::none, {character(U'😀')}},
        {"Ctrl+[ sends its byte",
         Qt::Key_BracketLeft,
         Qt::ControlModifier,
         QStringLiteral("\x1b"),
         Command::none,
         {byte(0x1b)}},
        {"a bare modifier is not taken", Qt::Key_Shift, Qt::ShiftModifier, QString(), Command::none, {}},
    };
    for (const auto& c : cases) {
        const TerminalKeys::Input in = TerminalKeys::translate(c.key, c.modifiers, c.text);
        EXPECT_EQ(in.command, c.command) << c.name;
        EXPECT_EQ(in.steps, c.steps) << c.name;
    }
}

// The application's own shortcuts and the tab keys stay with the window
// while a terminal has the focus; every other press goes to the program.
TEST(TerminalKeys, OnlyTheApplicationsShortcutsAndTheTabKeysStayWithTheWindow)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool kept;
    } cases[] = {
        {"Ctrl+Q", Qt::Key_Q, ctrl, true},
        {"Ctrl+N", Qt::Key_N, ctrl, true},
        {"Ctrl+O", Qt::Key_O, ctrl, true},
        {"Ctrl+,", Qt::Key_Comma, ctrl, true},
        {"Ctrl+Shift+B", Qt::Key_B, ctrlShift, true},
        {"Ctrl+Shift+D", Qt::Key_D, ctrlShift, true},
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, true},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrlShift, true},
        {"Ctrl+Page Down", Qt::Key_PageDown, ctrl, true},
        {"Ctrl+R", Qt::Key_R, ctrl, false},
        {"Ctrl+C", Qt::Key_C, ctrl, false},
        {"Ctrl+D", Qt::Key_D, ctrl, false},
        {"Ctrl+B", Qt::Key_B, ctrl, false},
        {"Ctrl+Shift+N", Qt::Key_N, ctrlShift, false},
        {"Ctrl+Shift+Q", Qt::Key_Q, ctrlShift, false},
        {"Ctrl+Shift+C", Qt::Key_C, ctrlShift, false},
        {"Ctrl+Alt+Q", Qt::Key_Q, ctrl | Qt::AltModifier, false},
        {"Alt+Q", Qt::Key_Q, Qt::AltModifier, false},
        {"Q", Qt::Key_Q, Qt::NoModifier, false},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
        {"Down", Qt::Key_Down, Qt::NoModifier, false},
        {"Ctrl+Q on the keypad", Qt::Key_Q, ctrl | Qt::KeypadModifier, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalKeys::keptByApplication(c.key, c.modifiers), c.kept) << c.name;
}
