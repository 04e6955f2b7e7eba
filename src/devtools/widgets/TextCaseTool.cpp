// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/TextCaseTool.h"

#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/TextCase.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/FormGroup.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/ToolLook.h"
#include "devtools/widgets/ValueRowView.h"
#include "ui/widgets/TypeScale.h"

// Shows one input text in several case styles, one row per style. The constructor makes the rows
// from the list that TextCase::rows gives, and later results are matched to them by position.
// Edits reach LiveCompute through schedule, and its job turns a copy of the text into values and
// then into a function that fills the rows.
TextCaseTool::TextCaseTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_input = new CodeBox(tr_("Texto"), true, QStringLiteral("txt"), true, this);
    m_input->setBoxHeight(110);
    column->addWidget(m_input);
    auto* form = new FormGroup(this);
    // The empty text is passed just to learn the labels and their order; no values are shown yet.
    for (const ValueRow& row : TextCase::rows(QString())) {
        auto* view = new ValueRowView(row.label, TypeScale::monoBody(), 2, form);
        m_rows.append(view);
        form->addRow(view);
    }
    column->addWidget(form);
    column->addStretch(1);

    m_compute = new LiveCompute(
        [this] {
            const QString text = m_input->text();
            LiveCompute::Job job;
            job.size = text.size();
            // The work uses its own copy of the text and leaves the widgets alone; they are
            // touched in the function it returns.
            job.work = [this, text]() -> std::function<void()> {
                const QList<ValueRow> rows = TextCase::rows(text);
                return [this, rows] {
                    // Stopping at the shorter list keeps both lookups in range.
                    for (qsizetype i = 0; i < rows.size() && i < m_rows.size(); ++i)
                        m_rows.at(i)->setValue(rows.at(i).value);
                };
            };
            return job;
        },
        this);
    connect(m_input, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    m_input->setText(TextCase::initialInput());
    m_compute->runNow();
}
