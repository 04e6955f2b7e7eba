// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultError.h"

QString vaultErrorName(VaultError error)
{
    switch (error) {
    case VaultError::wrongPassword:
        return QStringLiteral("wrongPassword");
    case VaultError::damaged:
        return QStringLiteral("damaged");
    case VaultError::alreadyExists:
        return QStringLiteral("alreadyExists");
    case VaultError::newerVersion:
        return QStringLiteral("newerVersion");
    case VaultError::cannotWrite:
        return QStringLiteral("cannotWrite");
    }
    return {};
}
