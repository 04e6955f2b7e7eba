// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include "ui/Badges.h"

class QPainter;

// The small images every sidebar row repeats (tinted symbols, family
// badges, tag chips), drawn once per look and kept in the application's
// pixmap cache, so painting a row only copies pixmaps instead of
// rasterising SVGs and laying out text again.
namespace RowPixmaps {

// The symbol `name` at `size`, filled with `colour`, for a device of this
// pixel ratio.
QPixmap symbol(const QString& name, const QSize& size, const QColor& colour, qreal ratio);

// A badge or a chip painted at `at`, as BadgePaint::paint and
// TagChip::paint would paint it; the rectangle it took.
QRect badge(QPainter& painter, const QPoint& at, const Badges::FamilyBadge& badge, const QFont& base);
QRect chip(QPainter& painter, const QPoint& at, const QString& text, const QFont& base, const QColor& accent);

} // namespace RowPixmaps
