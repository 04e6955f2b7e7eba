// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultPlatform.h"

#include "settings/Settings.h"
#include "vault/VaultLockEvents.h"
#include "vault/VaultModel.h"

VaultPlatform VaultPlatform::withDefaults(VaultPlatform p)
{
    if (!p.unlockWithBiometrics)
        p.unlockWithBiometrics = [](const VaultStorage& storage, const QString& reason) {
            return VaultQuickUnlock().unlock(storage, reason);
        };
    if (!p.enableBiometrics)
        p.enableBiometrics = [](const VaultStorage& storage, const VaultSession& session) {
            return VaultQuickUnlock().enable(storage, session);
        };
    if (!p.quickUnlockAvailability)
        p.quickUnlockAvailability = [] { return VaultQuickUnlock().availability(); };
    if (!p.clearCopiedSecret)
        p.clearCopiedSecret = [] {};
    if (!p.now)
        p.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!p.autoLockMinutes)
        p.autoLockMinutes = [] { return Settings::shared().vaultAutoLockMinutes(); };
    if (!p.watchSystemEvents)
        p.watchSystemEvents = [](VaultModel& model) {
            auto* events = VaultLockEvents::forThisSession(&model);
            QObject::connect(events, &VaultLockEvents::lockRequested, &model, &VaultModel::lock);
        };
    return p;
}
