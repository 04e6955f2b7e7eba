// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/PreviewMessageView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/FileManager.h"
#include "preview/widgets/PreviewBar.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Builds a centred column of symbol, title, name and button from its own copy of a message. A
// click runs whatever function is stored at that moment, so setAction can swap it without
// reconnecting the button. The symbol is a bitmap tinted from the palette, which is why it is
// painted at construction and again when the palette changes.
constexpr int symbolSize = 44;

} // namespace

PreviewMessageView::PreviewMessageView(const PreviewMessage& message, QWidget* parent)
    : QWidget(parent), m_message(message)
{
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title = Labels::title(message.title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_name = Labels::secondary(message.description(), this);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_button = new QPushButton(this);
    m_button->setAutoDefault(false);
    // The path is captured by value, so the action does not rely on the caller's message living
    // on.
    setAction(tr_("Mostrar en el gestor de archivos"), [path = message.path] { FileManager::reveal(path); });
    connect(m_button, &QPushButton::clicked, this, [this] {
        // An empty function makes the click do nothing; calling it would throw.
        if (m_action)
            m_action();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(m_symbol);
    column->addSpacing(4);
    column->addWidget(m_title);
    column->addWidget(m_name);
    column->addSpacing(8);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    setAccessibleName(message.title);
    m_symbol->setAccessibleName(message.title);
    paintSymbol();
}

void PreviewMessageView::setAction(const QString& text, std::function<void()> action)
{
    m_button->setText(text);
    m_button->setAccessibleName(text);
    m_button->setMinimumSize(QSize());
    // The padding is added to the hint for the new text: a hint of 100 by 30 gives a minimum of
    // 124 by 38.
    m_button->setMinimumSize(m_button->sizeHint() + QSize(24, 8));
    m_action = std::move(action);
}

void PreviewMessageView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

// The symbol in the secondary text colour of the palette in effect.
void PreviewMessageView::paintSymbol()
{
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    const QPixmap pixmap = tintedSymbol(m_message.symbol, symbolSize, colour, devicePixelRatioF());
    if (pixmap.isNull())
        m_symbol->clear();
    else
        m_symbol->setPixmap(pixmap);
}
