// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultRisks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/widgets/TypeScale.h"
#include "vault/VaultConsent.h"
#include "vault/widgets/VaultLook.h"

// Builds one row per consent point when constructed and keeps no reference to the rows, so neither
// the points nor the tint are read again. `small` changes only the symbol size and the fonts.
VaultRisks::VaultRisks(bool small, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Avisos"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const QColor tint = palette().color(QPalette::Highlight);
    for (const VaultConsent::Point& point : VaultConsent::points()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // The fixed width lines up the titles whether the symbols are 14 or 18 units wide.
        auto* symbolBox = new QWidget(this);
        symbolBox->setFixedWidth(22);
        auto* symbolLayout = new QVBoxLayout(symbolBox);
        symbolLayout->setContentsMargins(0, 1, 0, 0);
        symbolLayout->addWidget(VaultLook::symbol(point.symbol, small ? 14 : 18, tint, symbolBox), 0, Qt::AlignHCenter);
        symbolLayout->addStretch();
        row->addWidget(symbolBox, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(point.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(small ? TypeScale::caption(QFont::DemiBold) : TypeScale::headline());
        texts->addWidget(title);
        QLabel* text = VaultLook::caption(point.text, this);
        // Replaces the caption font when the rows are large, while the label keeps its secondary
        // colour.
        text->setFont(small ? TypeScale::caption() : TypeScale::body());
        texts->addWidget(text);
        // The stretch gives the texts the width left by the symbol, which is what they wrap to.
        row->addLayout(texts, 1);
        stack->addLayout(row);
    }
}
