// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/Badges.h"

class QPainter;

// The family badge drawn from its record: the family's symbol and text in
// white on a capsule of the family colour, at its natural size. Lists paint
// it straight into their rows; BadgeView is the widget form.
namespace BadgePaint {

QSize size(const Badges::FamilyBadge& badge, const QFont& base);
// Paints the badge with its top-left corner at `at`; the rectangle it took.
QRect paint(QPainter& painter, const QPoint& at, const Badges::FamilyBadge& badge, const QFont& base);

} // namespace BadgePaint

class BadgeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeView)

public:
    explicit BadgeView(const Badges::SourceBadge& badge, QWidget* parent = nullptr);
    explicit BadgeView(const Badges::FamilyBadge& badge, QWidget* parent = nullptr);
    ~BadgeView() override;

    const Badges::FamilyBadge& badge() const { return m_badge; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Badges::FamilyBadge m_badge;
};
