// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalKeys.h"

#include <QHash>

using Screen = TerminalScreen;

int TerminalKeys::modifiers(Qt::KeyboardModifiers m)
{
    int mods = 0;
    if (m & Qt::ShiftModifier)
        mods |= Screen::kShift;
    if (m & Qt::AltModifier)
        mods |= Screen::kAlt;
    if (m & Qt::ControlModifier)
        mods |= Screen::kCtrl;
    return mods;
}

TerminalKeys::Input TerminalKeys::translate(int key, Qt::KeyboardModifiers qm, const QString& text)
{
    Input in;
    if ((qm & Qt::ControlModifier) && (qm & Qt::ShiftModifier)) {
        if (key == Qt::Key_C) {
            in.command = Command::copy;
            return in;
        }
        if (key == Qt::Key_V) {
            in.command = Command::paste;
            return in;
        }
    }
    if (qm == Qt::ShiftModifier) {
        if (key == Qt::Key_PageUp) {
            in.command = Command::scrollPageUp;
            return in;
        }
        if (key == Qt::Key_PageDown) {
            in.command = Command::scrollPageDown;
            return in;
        }
        if (key == Qt::Key_Insert) {
            in.command = Command::paste;
            return in;
        }
    }

    static const QHash<int, Screen::Key> keys = {
        {Qt::Key_Return, Screen::Key::Enter},
        {Qt::Key_Enter, Screen::Key::Enter},
        {Qt::Key_Tab, Screen::Key::Tab},
        {Qt::Key_Backtab, Screen::Key::Tab},
        {Qt::Key_Backspace, Screen::Key::Backspace},
        {Qt::Key_Escape, Screen::Key::Escape},
        {Qt::Key_Up, Screen::Key::Up},
        {Qt::Key_Down, Screen::Key::Down},
        {Qt::Key_Left, Screen::Key::Left},
        {Qt::Key_Right, Screen::Key::Right},
        {Qt::Key_Insert, Screen::Key::Insert},
        {Qt::Key_Delete, Screen::Key::Delete},
        {Qt::Key_Home, Screen::Key::Home},
        {Qt::Key_End, Screen::Key::End},
        {Qt::Key_PageUp, Screen::Key::PageUp},
        {Qt::Key_PageDown, Screen::Key::PageDown},
        {Qt::Key_F1, Screen::Key::F1},
        {Qt::Key_F2, Screen::Key::F2},
        {Qt::Key_F3, Screen::Key::F3},
        {Qt::Key_F4, Screen::Key::F4},
        {Qt::Key_F5, Screen::Key::F5},
        {Qt::Key_F6, Screen::Key::F6},
        {Qt::Key_F7, Screen::Key::F7},
        {Qt::Key_F8, Screen::Key::F8},
        {Qt::Key_F9, Screen::Key::F9},
        {Qt::Key_F10, Screen::Key::F10},
        {Qt::Key_F11, Screen::Key::F11},
        {Qt::Key_F12, Screen::Key::F12},
    };
    const int mods = modifiers(qm);
    if (const auto it = keys.constFind(key); it != keys.cend()) {
        // Shift+Tab arrives as Backtab, sometimes without the Shift bit.
        in.steps.append({Step::Kind::key, *it, 0, key == Qt::Key_Backtab ? (mods | Screen::kShift) : mods});
    } else if ((qm & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        in.steps.append(
            {Step::Kind::character, Screen::Key::Enter, char32_t(U'a' + (key - Qt::Key_A)), mods & ~Screen::kShift});
    } else if ((qm & Qt::ControlModifier) && key == Qt::Key_Space) {
        in.steps.append({Step::Kind::character, Screen::Key::Enter, U' ', Screen::kCtrl});
    } else {
        for (const char32_t c : text.toUcs4()) {
            if (c < 0x20 || c == 0x7F) // Ctrl+[ and the like: the byte itself
                in.steps.append({Step::Kind::byte, Screen::Key::Enter, c, 0});
            else
                in.steps.append({Step::Kind::character, Screen::Key::Enter, c, mods & ~Screen::kShift});
        }
    }
    return in;
}

bool TerminalKeys::keptByApplication(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool shift = mods & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Q:
    case Qt::Key_N:
    case Qt::Key_O:
    case Qt::Key_Comma:
        return !shift;
    case Qt::Key_B:
    case Qt::Key_D:
        return shift;
    default:
        return false;
    }
}
