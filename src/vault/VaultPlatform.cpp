// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultPlatform.h"

#include "settings/Settings.h"
#include "vault/VaultLockEvents.h"
#include "vault/VaultModel.h"

VaultPlatform VaultPlatform::withDefaults(VaultPlatform p)
{
    if (!p.unlockWithBiometrics)
        p.unlockWithBiometrics = [](const VaultStorage&, const QString&) -> VaultResult<OpenedVault> {
            return VaultFailure::platform(QStringLiteral("quick unlock is not available"));
        };
    if (!p.enableBiometrics)
        p.enableBiometrics = [](const VaultStorage&, const VaultSession&) -> VaultResult<void> {
            return VaultFailure::platform(QStringLiteral("quick unlock is not available"));
        };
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
