// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/HashTool.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/Digests.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/FormGroup.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/ToolLook.h"
#include "devtools/widgets/ValueRowView.h"
#include "ui/widgets/TypeScale.h"

// Recomputes the digests of one text as it changes. The constructor makes one row per algorithm.
// An edit or a flip of m_upper schedules m_compute, whose job turns copies of the text and the
// switch state into DigestRow values, and the function it returns writes them to the rows.
HashTool::HashTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_input = new CodeBox(tr_("Texto"), true, QStringLiteral("txt"), true, this);
    m_input->setBoxHeight(140);
    column->addWidget(m_input);
    m_upper = new QCheckBox(tr_("Mayúsculas"), this);
    column->addWidget(m_upper);
    auto* form = new FormGroup(this);
    for (Digests::Algorithm algorithm : Digests::all()) {
        auto* row = new ValueRowView(Digests::name(algorithm), TypeScale::monoCaption(), 2, form);
        m_rows.append(row);
        form->addRow(row);
    }
    column->addWidget(form);
    column->addStretch(1);

    m_compute = new LiveCompute(
        [this] {
            const QString text = m_input->text();
            const bool upper = m_upper->isChecked();
            LiveCompute::Job job;
            job.size = text.size();
            job.work = [this, text, upper]() -> std::function<void()> {
                const QList<DigestRow> rows = Digests::rows(text, upper);
                return [this, rows] {
                    // Values meet rows by position, so Digests::rows must keep the order of
                    // Digests::all. The shorter list ends the loop, which keeps both at() calls in
                    // range.
                    for (qsizetype i = 0; i < rows.size() && i < m_rows.size(); ++i)
                        m_rows.at(i)->setValue(rows.at(i).value);
                };
            };
            return job;
        },
        this);
    connect(m_input, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_upper, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    // Gives the rows their first values without waiting for an edit.
    m_compute->runNow();
}
