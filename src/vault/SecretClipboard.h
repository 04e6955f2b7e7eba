// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>

// Copies a secret to a clipboard marked as concealed and takes it away after
// a delay unless something else was copied meanwhile. The clipboard itself
// belongs to the windowed layer, which hands it in as a ClipboardAccess
// (QClipboard there: the text plus the password-manager hint below, and a
// change count it keeps from the clipboard's change signal, dropping to a
// new value whenever it no longer owns the contents). Main thread only.
struct ClipboardAccess
{
    // Empties the clipboard and puts `text` on it as plain text, marked as
    // a secret (kConcealedType with kConcealedValue).
    std::function<void(const QString& text)> writeConcealed;
    // A number that changes whenever the contents change, by us or anyone.
    std::function<qint64()> changeCount;
    // Empties the clipboard.
    std::function<void()> clear;
    // The desktop's one clipboard, which the lock also clears; a private
    // clipboard only clears itself after its delay.
    bool general = false;
};

namespace SecretClipboard {

// The marker that tells clipboard managers to keep the contents out of
// their history.
inline constexpr char kConcealedType[] = "x-kde-passwordManagerHint";
inline constexpr char kConcealedValue[] = "secret";

// Copies `text` and clears it after `clearAfterSeconds` (negative counts as
// 0) on the event loop when the change count is still the one right after
// this copy. Needs a running event loop for the clearing. Never fails.
void copy(const QString& text, const ClipboardAccess& board, double clearAfterSeconds);

// The change count of the general clipboard right after the latest copy to
// it; nothing when there is none (or it was cleared at a lock).
std::optional<qint64> count();

// At a lock: clears the general clipboard when it still holds the latest
// copy, and in every case forgets that copy.
void clearAtLock(const ClipboardAccess& general);

} // namespace SecretClipboard
