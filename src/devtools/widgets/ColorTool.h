// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

#include "devtools/ColorValues.h"

class QLineEdit;
class QPushButton;
class ValueRowView;

// A colour as HEX, RGB, HSL and initializer text, with a swatch, the colour
// picker and a HEX field applied on Return.
class ColorTool : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTool(QWidget* parent = nullptr);

    RgbColor colour() const { return m_colour; }
    // A new colour from the picker or a valid HEX text.
    void setColour(const RgbColor& colour);

    QWidget* swatch() const;
    QPushButton* pickButton() const { return m_pick; }
    QLineEdit* hexField() const { return m_hex; }
    const QList<ValueRowView*>& rows() const { return m_rows; }

private:
    class Swatch;

    void showRows();
    void pick();

    RgbColor m_colour;
    Swatch* m_swatch;
    QPushButton* m_pick;
    QLineEdit* m_hex;
    QList<ValueRowView*> m_rows;
};
