// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The notices of the vault, one row each in their order: the symbol in the
// accent colour, the title in bold and the text below in the secondary
// colour, wrapping as far as it needs.
class VaultRisks final : public QWidget
{
    Q_OBJECT

public:
    // `small`: the caption size of the security sheet.
    explicit VaultRisks(bool small = false, QWidget* parent = nullptr);
};
