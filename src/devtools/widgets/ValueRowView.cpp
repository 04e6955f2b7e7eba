// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ValueRowView.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "base/L10n.h"
#include "devtools/widgets/SymbolButton.h"
#include "devtools/widgets/ToolLook.h"

ValueRowView::ValueRowView(const QString& label, const QFont& valueFont, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_labelText(label)
    , m_maxLines(std::max(1, maxLines))
    , m_label(new QLabel(label, this))
    , m_view(new QPlainTextEdit(this))
    , m_copy(new SymbolButton(QStringLiteral("doc.on.doc"), QString(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(ToolLook::body());
    m_label->setMinimumWidth(118);
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(valueFont);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setWordWrapMode(QTextOption::WrapAnywhere);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_view->document()->setDocumentMargin(0);
    m_view->setAccessibleName(label);
    m_view->setTabChangesFocus(true);
    row->addWidget(m_view, 1, Qt::AlignVCenter);

    m_copy->setAccessibleName(tr_("Copiar %1").arg(label));
    m_copy->setToolTip(tr_("Copiar"));
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_value);
    });
    fitHeight();
}

void ValueRowView::setValue(const QString& value)
{
    if (value == m_value && !m_view->toPlainText().isEmpty())
        return;
    m_value = value;
    m_view->setPlainText(value);
    fitHeight();
}

void ValueRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void ValueRowView::fitHeight()
{
    int lines = 1;
    const QTextBlock block = m_view->document()->firstBlock();
    if (block.isValid() && block.layout())
        lines = std::max(1, block.layout()->lineCount());
    lines = std::min(lines, m_maxLines);
    const int height = lines * m_view->fontMetrics().lineSpacing() + 4;
    if (m_view->height() != height)
        m_view->setFixedHeight(height);
}
