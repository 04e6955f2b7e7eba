// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/StatsTool.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/TextCase.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Both arrays and the values array in the constructor share one order, and each has five entries;
// a new figure must be added to all three and to the loop bound.
const char* const kPlural[] = {"Caracteres", "Palabras", "Líneas", "Bytes (UTF-8)", "Minutos de lectura"};
const char* const kSingular[] = {"Carácter", "Palabra", "Línea", "Byte (UTF-8)", "Minuto de lectura"};

} // namespace

// Lays out the text box above one column per figure, each a number over its caption, and connects
// edits to the compute object. m_numbers and m_labels are filled in the same loop, so one index
// names the same figure in both.
StatsTool::StatsTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_input = new CodeBox(tr_("Texto"), true, QStringLiteral("txt"), true, this);
    column->addWidget(m_input, 1);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(24);
    QFont numberFont = TypeScale::title2();
    for (const char* label : kPlural) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(2);
        auto* number = new QLabel(QStringLiteral("0"), this);
        number->setTextFormat(Qt::PlainText);
        number->setFont(numberFont);
        number->setAlignment(Qt::AlignCenter);
        number->setAccessibleDescription(tr_(label));
        auto* caption = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), {}, this);
        caption->setText(tr_(label));
        caption->label()->setAlignment(Qt::AlignCenter);
        figure->addWidget(number);
        figure->addWidget(caption, 0, Qt::AlignHCenter);
        figures->addLayout(figure);
        m_numbers.append(number);
        m_labels.append(caption);
    }
    figures->addStretch(1);
    column->addLayout(figures);

    // Uses the default threshold, so ordinary texts are counted on the GUI thread and only large
    // ones on a worker.
    m_compute = new LiveCompute(
        [this] {
            const QString text = m_input->text();
            LiveCompute::Job job;
            job.size = text.size();
            // The work counts a copy of the text; the widgets are reached only from the step it
            // returns, which runs on the GUI thread.
            job.work = [this, text]() -> std::function<void()> {
                const TextStatistics s = TextCase::statistics(text);
                return [this, s] {
                    const qint64 values[] = {s.characters, s.words, s.lines, s.bytes, s.minutes};
                    for (int i = 0; i < 5; ++i) {
                        // Only exactly 1 takes the singular: 0 and 2 both read "Palabras", 1 reads
                        // "Palabra".
                        const QString label = tr_(values[i] == 1 ? kSingular[i] : kPlural[i]);
                        m_labels.at(i)->setText(label);
                        m_numbers.at(i)->setAccessibleDescription(label);
                        m_numbers.at(i)->setText(QString::number(values[i]));
                        // Reads back the description set just above, so that must come first.
                        // Three words give the accessible name "Palabras: 3".
                        m_numbers.at(i)->setAccessibleName(m_numbers.at(i)->accessibleDescription()
                                                           + QStringLiteral(": ") + QString::number(values[i]));
                    }
                };
            };
            return job;
        },
        this);
    connect(m_input, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    // The results replace the "0" placeholders, also correcting captions whose figure is 1.
    m_compute->runNow();
}

// Reads the labels as displayed, so while a recompute is waiting or running these are still the
// figures of the last result shown.
QStringList StatsTool::figures() const
{
    QStringList out;
    for (const QLabel* number : m_numbers)
        out.append(number->text());
    return out;
}

// Follows the same order as figures(), so the two lists can be paired by index.
QStringList StatsTool::labels() const
{
    QStringList out;
    for (const ToneLabel* label : m_labels)
        out.append(label->text());
    return out;
}
