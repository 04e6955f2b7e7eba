// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include "vault/SecretClipboard.h"

class QClipboard;
class QMimeData;

// The desktop's clipboard as the secret clipboard's board: the text goes out
// with the password-manager hint, so that clipboard managers keep it out of
// their history, the change count follows the clipboard's change signal, and
// nothing is cleared unless the contents are still the ones we put there.
//
// On Wayland a clipboard can only be changed by a window that has the
// focus: a clearing refused then waits for the next activation, the next
// lock or quitting, and counts as done only once our copy is gone. At quit
// our copy leaves the clipboard before the process ends (on X11 a clipboard
// manager would otherwise take over what the owner leaves behind).
class VaultDesktopClipboard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultDesktopClipboard)

public:
    explicit VaultDesktopClipboard(QClipboard* clipboard, QObject* parent = nullptr);
    ~VaultDesktopClipboard() override;

    // The one over the application's clipboard, made on first use.
    static VaultDesktopClipboard& instance();

    // The general board over this clipboard.
    ClipboardAccess board();

    // Whether the clipboard still holds the text we put there last.
    bool ownsCopy() const;
    // Changes on every change of the contents; a value of its own whenever
    // the contents are not ours.
    qint64 changeCount() const;
    // A clearing waits for the window to get the focus.
    bool clearPending() const { return m_pending; }

public Q_SLOTS:
    // Takes our copy off the clipboard, if it is still there (quit).
    void release();

private:
    void write(const QString& text);
    void clear();
    void retry();

    QClipboard* m_clipboard;
    QPointer<QMimeData> m_ours;
    qint64 m_count = 0;
    bool m_writing = false;
    bool m_pending = false;
};
