// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The tints and small pieces the smart views share (their type sizes are
// the TypeScale's).
namespace SmartLook {

// A palette colour by its view-record name ("green", "purple",
// "secondary", "red", …) for the widget's current palette.
QColor colour(const QString& name, const QWidget* widget);
// A symbol drawn in one colour.
QPixmap symbol(const QString& name, const QColor& colour, int size, qreal ratio);

} // namespace SmartLook

// A plain-text label in one of the named colours, kept right when the
// palette changes (light and dark). Outside text never reads as markup.
class TintLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TintLabel)

public:
    TintLabel(const QString& text, const QFont& font, const QString& colour, QWidget* parent = nullptr);
    void setColourName(const QString& colour);
    QString colourName() const { return m_colour; }
    // A symbol drawn in the same colour before the text.
    void setSymbol(const QString& symbol, int size);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void applyTint();

    QString m_colour;
    QString m_symbol;
    int m_symbolSize = 0;
    bool m_applying = false;
};

// A capsule: text on a filled rounded pill (the route and mode marks).
class Capsule final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Capsule)

public:
    // `fill` at `opacity` behind `text` in `textColour`; a symbol first when
    // given.
    Capsule(QWidget* parent = nullptr);
    void set(const QString& text, const QString& symbol, const QString& fill, double opacity, const QString& textColour,
             const QFont& font, QMargins padding);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
    QString m_fill;
    double m_opacity = 1;
    QString m_textColour;
    QMargins m_padding;
};
