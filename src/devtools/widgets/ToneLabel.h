// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "devtools/widgets/ToolLook.h"

class QLabel;

// A line of plain text in one tone, with an optional symbol before it. The
// colour follows the palette, so it is right after a change of appearance.
class ToneLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ToneLabel(ToolLook::Tone tone, const QFont& font, const QString& symbol = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setTone(ToolLook::Tone tone);
    QLabel* label() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    ToolLook::Tone m_tone;
    QString m_symbol;
    QLabel* m_icon = nullptr;
    QLabel* m_text;
    bool m_applying = false;
};
