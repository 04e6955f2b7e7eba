// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include "vault/VaultQuickUnlock.h"

class QLabel;
class QPushButton;

// The prompt shown while the fingerprint reader waits: "Toca el lector de
// huellas para …" and "Cancelar". Cancelling, Escape or closing the window
// rejects it. The quick unlock reaches it through the hooks below, which it
// may call from any thread; the prompt itself lives on the GUI thread.
class VaultFingerprintPrompt final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultFingerprintPrompt)

public:
    explicit VaultFingerprintPrompt(const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Window-modal on `window` (the vault window). When the window is gone
    // before the prompt can show, the check is cancelled.
    static VaultQuickUnlock::Prompt windowModal(QWidget* window);
    // A small window of its own above the others (for requests that come
    // from outside the vault window, such as an agent's).
    static VaultQuickUnlock::Prompt onTop();

private:
    static VaultQuickUnlock::Prompt make(QWidget* window, bool needsWindow);

    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
};
