// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

class VaultModel;

#include "vault/VaultError.h"
#include "vault/VaultQuickUnlock.h"
#include "vault/VaultStorage.h"

// What the vault controller takes from the desktop and from the layers not
// in this library: the quick unlock, the clearing of a copied secret, the
// clock and the idle setting. The windowed application fills in what it
// has; tests install fakes. Every member has a working default.
struct VaultPlatform
{
    // Opens the vault through the quick-unlock wrapping beside the vault
    // file, showing `reason` in the fingerprint prompt. Blocks; called off
    // the GUI thread. The default is VaultQuickUnlock with the login
    // collection and the installed prompt.
    std::function<Result<OpenedVault, VaultFailure>(const VaultStorage& storage, const QString& reason)>
        unlockWithBiometrics;
    // Writes the quick-unlock wrapping of an opened vault's key. Blocks;
    // called off the GUI thread. The default is VaultQuickUnlock's.
    std::function<Result<void, VaultFailure>(const VaultStorage& storage, const VaultSession& session)>
        enableBiometrics;
    // Whether the quick unlock can be offered, and whether a reader waits
    // for its first finger. Blocks (it asks the buses); called off the GUI
    // thread. The default asks VaultQuickUnlock.
    std::function<VaultQuickUnlock::Availability()> quickUnlockAvailability;
    // At every lock: clears the clipboard when it still holds the secret the
    // vault copied last, and forgets that copy. The default does nothing.
    std::function<void()> clearCopiedSecret;
    // The current time; the default is the system clock.
    std::function<QDateTime()> now;
    // The idle minutes after which the vault locks, read afresh at every
    // check; below 1 counts as 5. The default reads vaultAutoLockMinutes of
    // the shared settings store.
    std::function<int()> autoLockMinutes;

    // Makes `model` lock on the desktop's locking events (sleep, session
    // lock, user switch, screen saver); called once by its constructor. The
    // default listens on D-Bus (VaultLockEvents).
    std::function<void(VaultModel& model)> watchSystemEvents;

    // The defaults, with `overrides`' non-empty members in their place.
    static VaultPlatform withDefaults(VaultPlatform overrides = {});
};
