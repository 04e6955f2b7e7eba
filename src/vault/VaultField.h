// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUuid>

// One labelled value of a vault element. A secret value stays hidden in the
// views until the user reveals it and is never searched.
struct VaultField
{
    QUuid id = QUuid::createUuid();
    QString label;
    QString value;
    bool secret = false;

    friend bool operator==(const VaultField&, const VaultField&) = default;
};
