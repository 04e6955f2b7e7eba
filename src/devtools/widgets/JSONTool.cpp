// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/JSONTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/DevToolsDebug.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/ConfigRow.h"
#include "devtools/widgets/ErrorLine.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"

// Reformats JSON text when the text, the indent or the sort switch changes. Such a change
// schedules m_compute, which reads the three inputs, lets JSONFormat::toolOutput work on copies of
// them, possibly on a worker thread, and passes the output to display. display fills the result
// box and sets the error and valid labels below it, while m_busy follows the busyChanged signal on
// its own.
JSONTool::JSONTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_indent = new QComboBox(this);
    m_indent->addItem(tr_("2 espacios"), 2);
    m_indent->addItem(tr_("4 espacios"), 4);
    m_indent->addItem(tr_("Tabulación"), 0);
    m_indent->addItem(tr_("Minificado"), -1);
    m_indent->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(new ConfigRow(QStringLiteral("increase.indent"), tr_("Sangría"), m_indent, this));

    m_sort = new QCheckBox(this);
    column->addWidget(
        new ConfigRow(QStringLiteral("arrow.up.arrow.down"), tr_("Ordenar propiedades alfabéticamente"), m_sort, this));

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    m_input = new CodeBox(tr_("Entrada"), true, QStringLiteral("json"), false, this);
    m_result = new CodeBox(tr_("Resultado"), false, QStringLiteral("json"), false, this);
    boxes->addWidget(m_input, 1);
    boxes->addWidget(m_result, 1);
    column->addLayout(boxes, 1);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_error = new ErrorLine(this);
    m_valid =
        new ToneLabel(ToolLook::Tone::success, TypeScale::caption(), QStringLiteral("checkmark.circle.fill"), this);
    m_valid->setText(tr_("JSON válido"));
    // Stays hidden until display gets an output whose showsValid is true.
    m_valid->setVisible(false);
    m_busy = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), {}, this);
    m_busy->setText(tr_("Formateando…"));
    m_busy->setVisible(false);
    status->addWidget(m_error);
    status->addWidget(m_valid);
    status->addWidget(m_busy);
    status->addStretch(1);
    column->addLayout(status);

    m_compute = new LiveCompute(
        [this] {
            const QString text = m_input->text();
            const int indent = m_indent->currentData().toInt();
            const bool sort = m_sort->isChecked();
            LiveCompute::Job job;
            job.size = text.size();
            job.work = [this, text, indent, sort]() -> std::function<void()> {
                JSONToolOutput output = JSONFormat::toolOutput(text, indent, sort);
                return [this, output = std::move(output)] { display(output); };
            };
            return job;
        },
        this);
    // Connected before the first run, so a start text large enough for the worker pool shows the
    // busy label as well.
    connect(m_compute, &LiveCompute::busyChanged, m_busy, &QWidget::setVisible);
    connect(m_input, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_indent, &QComboBox::currentIndexChanged, m_compute, &LiveCompute::schedule);
    connect(m_sort, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);

    // Set before runNow, so the first run already formats the sample; without one it works on the
    // box as built.
    if (const std::optional<QString> sample = DevToolsDebug::sampleJSON())
        m_input->setText(*sample);
    m_compute->runNow();
}

void JSONTool::display(const JSONToolOutput& output)
{
    // The result is replaced whether or not there is an error, so the output of an earlier text
    // does not remain beside a new message.
    m_result->setText(output.output);
    m_error->setMessage(output.error);
    m_valid->setVisible(output.showsValid());
}
