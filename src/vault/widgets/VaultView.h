// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

#include "vault/SecretClipboard.h"

class QFileSystemWatcher;
class QVBoxLayout;
class VaultModel;

// The vault window's root: exactly one screen, chosen in this order
// whenever something it depends on changes — the notices until they are
// accepted, the content while the vault is open, the lock screen while the
// vault file exists, else the setup. A watcher on the vault folder sees the
// file come and go.
class VaultView final : public QWidget
{
    Q_OBJECT

public:
    enum class Screen { consent, content, lock, setup };

    VaultView(VaultModel& model, ClipboardAccess board, std::function<void()> decline, bool consented,
              QWidget* parent = nullptr);

    Screen screen() const { return m_screen; }
    QWidget* current() const { return m_current; }
    // Chooses the screen again (also done on every change it follows).
    void update();

private:
    void watch();
    Screen choose() const;
    void accept();

    VaultModel& m_model;
    ClipboardAccess m_board;
    std::function<void()> m_decline;
    bool m_consented;
    Screen m_screen = Screen::setup;
    bool m_built = false;
    QWidget* m_current = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};
