// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/Labels.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Creates label styles in layers: a wrapping plain-text label is the base, the secondary style
// adds a colour role, the caption shrinks a secondary label and the heading enlarges a plain one
// in bold. The segment style for buttons stands apart as a style sheet.
QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QLabel* Labels::secondary(const QString& text, QWidget* parent)
{
    QLabel* label = plain(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* Labels::caption(const QString& text, QWidget* parent)
{
    QLabel* label = secondary(text, parent);
    QFont small = label->font();
    // Relative to the label's own font: 10 pt becomes 9 pt. The font must be sized in points.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QLabel* Labels::heading(const QString& text, double scale, QWidget* parent)
{
    QLabel* label = plain(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(true);
    label->setFont(f);
    return label;
}

void Labels::segment(QAbstractButton* button)
{
    // The selectors name QToolButton, so other button types keep their look. The palette() colours
    // come from the current palette.
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 3px 10px; }"
                                         "QToolButton:checked { background: palette(highlight);"
                                         " color: palette(highlighted-text); border-radius: 4px; }"));
}
