// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/DiffView.h"

#include <QVBoxLayout>

#include "workspace/DiffEngine.h"
#include "workspace/widgets/DiffRowsView.h"

// Wraps a DiffRowsView that fills the widget and takes its focus; each setText() keeps the text,
// parses it whole with DiffEngine and replaces all the rows.
DiffView::DiffView(const QString& text, QWidget* parent) : QWidget(parent), m_rows(new DiffRowsView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rows);
    setFocusProxy(m_rows);
    setText(text);
}

void DiffView::setText(const QString& text)
{
    m_text = text;
    m_rows->setRows(DiffEngine::parseUnified(text));
}
