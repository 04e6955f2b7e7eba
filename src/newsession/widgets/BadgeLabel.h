// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/Badges.h"

// A tool family's badge drawn from its record: a capsule in the family's
// colour with its symbol and name in white.
class BadgeLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeLabel)

public:
    explicit BadgeLabel(const Badges::FamilyBadge& badge, QWidget* parent = nullptr);

    const Badges::FamilyBadge& badge() const { return m_badge; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Badges::FamilyBadge m_badge;
};
