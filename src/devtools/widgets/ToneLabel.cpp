// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ToneLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

// Lays out an optional icon and a text label, and colours both from one tone. Construction,
// setTone and a palette change all end in applyTone, which works out the colour again from the
// current palette. The icon exists only when a symbol was given at construction.
ToneLabel::ToneLabel(ToolLook::Tone tone, const QFont& font, const QString& symbol, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_symbol(symbol), m_text(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!symbol.isEmpty()) {
        m_icon = new QLabel(this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    // Plain text keeps markup in a message from being interpreted: "<b>" shows as those three
    // characters.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(font);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    applyTone();
}

QString ToneLabel::text() const
{
    return m_text->text();
}

void ToneLabel::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

void ToneLabel::setTone(ToolLook::Tone tone)
{
    m_tone = tone;
    applyTone();
}

void ToneLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The flag is set while applyTone runs, so a palette change caused by its own work cannot
    // start it again.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyTone();
}

void ToneLabel::applyTone()
{
    m_applying = true;
    const QColor colour = ToolLook::colour(m_tone, palette());
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, colour);
    m_text->setPalette(p);
    if (m_icon) {
        // The icon follows the text size, a little smaller than the line: a font height of 16
        // gives an icon of 14.
        const int size = QFontMetrics(m_text->font()).height() - 2;
        m_icon->setPixmap(ToolLook::symbol(m_symbol, colour, size, devicePixelRatioF()));
    }
    m_applying = false;
}
