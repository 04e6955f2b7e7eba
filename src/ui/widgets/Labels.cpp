// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Labels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

// Builds the labels in layers: secondary() starts from plain(), caption() from secondary(), and
// heading() and title() from plain(), so a change here reaches them all. Each step only adjusts
// colour or font on the label it was given. segment() stands apart: it styles an existing button
// and redoes that through Theme::follow.
QLabel* Labels::plain(const QString& text, QWidget* parent, Wrap wrap)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap == Wrap::lines);
    return label;
}

QLabel* Labels::secondary(const QString& text, QWidget* parent, Wrap wrap)
{
    QLabel* label = plain(text, parent, wrap);
    // A palette role instead of a fixed colour lets the text follow a palette change.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* Labels::caption(const QString& text, QWidget* parent)
{
    QLabel* label = secondary(text, parent);
    QFont small = label->font();
    // Relative to the label's own font: 10 pt becomes 9 pt. The font must be sized in points, as
    // pointSizeF() is -1 for one sized in pixels.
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

QLabel* Labels::title(const QString& text, QWidget* parent)
{
    QLabel* label = plain(text, parent);
    label->setFont(TypeScale::title2());
    return label;
}

void Labels::segment(QAbstractButton* button)
{
    // The sheet names its colours, taken from the application's palette
    // each time it changes: a sheet's palette() colours, and the palette it
    // gives the button, would keep the appearance it was set in.
    Theme::follow(button, [button] {
        const QPalette pal = QApplication::palette(button);
        // The selectors match QToolButton only, so another kind of button keeps its look. %4 is
        // used twice, which gives a checked segment a border of the same colour as its fill.
        button->setStyleSheet(
            QStringLiteral("QToolButton { padding: 3px 10px; background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 4px; }"
                           "QToolButton:checked { background: %4; color: %5; border-color: %4; }")
                .arg(pal.color(QPalette::Button).name(), pal.color(QPalette::ButtonText).name(),
                     pal.color(QPalette::Mid).name(), pal.color(QPalette::Highlight).name(),
                     pal.color(QPalette::HighlightedText).name()));
    });
}
