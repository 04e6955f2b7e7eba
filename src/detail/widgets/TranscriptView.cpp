// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/TranscriptView.h"

#include <QCheckBox>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "detail/widgets/EntryColumn.h"
#include "message/TranscriptRules.h"

TranscriptView::TranscriptView(Source source, QWidget* parent) : QWidget(parent), m_source(source)
{
    m_stack = new QStackedLayout(this);
    m_loading = new QLabel(TranscriptRules::loadingText(), this);
    m_loading->setTextFormat(Qt::PlainText);
    m_loading->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_switch = new QCheckBox(TranscriptRules::toolsSwitchLabel(), page);
    m_switch->setAccessibleName(TranscriptRules::toolsSwitchLabel());
    auto* switchRow = new QVBoxLayout;
    switchRow->setContentsMargins(16, 12, 16, 0);
    switchRow->addWidget(m_switch);
    column->addLayout(switchRow);
    m_column = new EntryColumn(source, page);
    column->addWidget(m_column, 1);
    m_stack->addWidget(page);
    connect(m_switch, &QCheckBox::toggled, this, &TranscriptView::rebuild);
}

void TranscriptView::setEntries(const std::optional<QList<Entry>>& entries)
{
    m_entries = entries;
    const int page = entries ? 1 : 0;
    const bool switched = m_stack->currentIndex() != page;
    m_stack->setCurrentIndex(page);
    rebuild();
    // The page that takes the loading label's place, or gives it back,
    // shows in the next frame's one paint.
    if (switched)
        EntryColumn::shown(this);
}

void TranscriptView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // While the conversation is read, in a turn of its own, the rows' fonts
    // are made ready for its first paint.
    if (!m_entries)
        QTimer::singleShot(0, m_column, &EntryColumn::prepareFonts);
}

void TranscriptView::rebuild()
{
    QList<Entry> shown;
    if (m_entries) {
        for (const Entry& entry : TranscriptRules::shownEntries(*m_entries, m_switch->isChecked()))
            if (TranscriptRules::draws(entry.kind))
                shown.append(entry);
    }
    m_column->setEntries(shown);
}

QList<QWidget*> TranscriptView::rows() const
{
    return m_column->rows();
}
