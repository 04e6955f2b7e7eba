// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/DiffTool.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/RoundedPanel.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/DiffRowsView.h"

namespace {

// Keeps a line diff in step with its inputs. An edit in either box or a flipped toggle schedules
// m_compute, which copies the texts and toggle states, compares them with TextComparison and hands
// the result to display. The comparison may run on a worker thread, so it works on those copies
// and leaves the widgets to the function it returns. The constructor must create the widgets
// before it calls runNow, since that can reach display at once.
QCheckBox* smallSwitch(const QString& text, bool on, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setFont(TypeScale::caption());
    box->setChecked(on);
    return box;
}

} // namespace

DiffTool::DiffTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QString left = TextComparison::initialLeft();
    const QString right = TextComparison::initialRight();
    const QString language = TextComparison::language(left, right);
    auto* boxes = new QWidget(this);
    // The boxes keep this height; extra window height goes to the rows frame, which is added with
    // stretch 1.
    boxes->setFixedHeight(180);
    auto* boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->setSpacing(10);
    m_left = new CodeBox(tr_("Original"), true, language, false, boxes);
    m_right = new CodeBox(tr_("Modificado"), true, language, false, boxes);
    m_left->setText(left);
    m_right->setText(right);
    boxRow->addWidget(m_left, 1);
    boxRow->addWidget(m_right, 1);
    column->addWidget(boxes);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(14);
    auto* title = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(QFont::Bold), {}, this);
    title->setText(tr_("Diferencias"));
    bar->addWidget(title);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(6);
    m_added = new ToneLabel(ToolLook::Tone::success, TypeScale::caption(QFont::Bold), {}, this);
    m_removed = new ToneLabel(ToolLook::Tone::failure, TypeScale::caption(QFont::Bold), {}, this);
    m_same = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), {}, this);
    counts->addWidget(m_added);
    counts->addWidget(m_removed);
    counts->addWidget(m_same);
    bar->addLayout(counts);
    // These three share one place in the bar: display shows at most one of them, and then without
    // the counts.
    m_identical =
        new ToneLabel(ToolLook::Tone::success, TypeScale::caption(), QStringLiteral("checkmark.circle.fill"), this);
    m_empty = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), QStringLiteral("text.alignleft"), this);
    m_message = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(),
                              QStringLiteral("exclamationmark.triangle.fill"), this);
    bar->addWidget(m_identical);
    bar->addWidget(m_empty);
    bar->addWidget(m_message);
    bar->addStretch(1);
    m_onlyChanges = smallSwitch(tr_("Solo cambios"), true, this);
    m_ignoreCase = smallSwitch(tr_("Ignorar mayúsculas"), false, this);
    m_ignoreSpace = smallSwitch(tr_("Ignorar espacios"), false, this);
    bar->addWidget(m_onlyChanges);
    bar->addWidget(m_ignoreCase);
    bar->addWidget(m_ignoreSpace);
    column->addLayout(bar);

    auto* frame = new RoundedPanel(8, false, true, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_rows = new DiffRowsView(frame);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setAccessibleName(tr_("Diferencias"));
    frameLayout->addWidget(m_rows);
    frame->setMinimumHeight(120);
    column->addWidget(frame, 1);

    m_compute = new LiveCompute(
        [this] {
            // Widget state is read when the run starts, not when it was requested, so several
            // quick changes end in one comparison of the latest state.
            const QString l = m_left->text();
            const QString r = m_right->text();
            const bool ignoreCase = m_ignoreCase->isChecked();
            const bool ignoreSpace = m_ignoreSpace->isChecked();
            const bool onlyChanges = m_onlyChanges->isChecked();
            LiveCompute::Job job;
            // Both texts count towards the size that decides between running at once and running
            // on the pool: 300 and 200 characters give 500.
            job.size = l.size() + r.size();
            job.work = [this, l, r, ignoreCase, ignoreSpace, onlyChanges]() -> std::function<void()> {
                DiffEngine::Result result = TextComparison::compare(l, r, ignoreCase, ignoreSpace, onlyChanges);
                // The summary reads result, so it has to come before the rows are moved out of it
                // in the return below.
                DiffSummary summary = TextComparison::summary(result, l, r);
                QString lang = TextComparison::language(l, r);
                return [this, summary = std::move(summary), lang = std::move(lang), rows = std::move(result.rows)] {
                    display(summary, lang, rows);
                };
            };
            return job;
        },
        this);
    // Connected after the initial texts and toggle states are set, so filling them in requests no
    // run of its own.
    connect(m_left, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_right, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_onlyChanges, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    connect(m_ignoreCase, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    connect(m_ignoreSpace, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    // Fills the summary and rows for the initial texts; for a small job display has already run
    // when the constructor returns.
    m_compute->runNow();
}

// Puts one finished comparison on screen. The kind picks the visible part: counts shows the three
// number labels, while identical, empty and tooLarge each show their own message label.
void DiffTool::display(const DiffSummary& summary, const QString& language, QList<DiffRow> rows)
{
    m_left->setLanguage(language);
    m_right->setLanguage(language);
    const bool counts = summary.kind == DiffSummary::Kind::counts;
    m_added->setText(summary.added);
    m_removed->setText(summary.removed);
    m_same->setText(summary.same);
    m_added->setVisible(counts);
    m_removed->setVisible(counts);
    m_same->setVisible(counts);
    m_identical->setVisible(summary.kind == DiffSummary::Kind::identical);
    m_empty->setVisible(summary.kind == DiffSummary::Kind::empty);
    m_message->setVisible(summary.kind == DiffSummary::Kind::tooLarge);
    // Hidden labels are emptied as well, so no message of an earlier result stays behind in them.
    m_identical->setText(summary.kind == DiffSummary::Kind::identical ? summary.message : QString());
    m_empty->setText(summary.kind == DiffSummary::Kind::empty ? summary.message : QString());
    m_message->setText(summary.kind == DiffSummary::Kind::tooLarge ? summary.message : QString());
    m_rows->setRows(std::move(rows));
}

QString DiffTool::summaryText() const
{
    // display shows or hides the three count labels together, so m_added stands for all of them.
    // isVisibleTo asks whether the label would show if this widget did, which also works before
    // the window is on screen.
    if (m_added->isVisibleTo(this))
        return m_added->text() + QLatin1Char(' ') + m_removed->text() + QLatin1Char(' ') + m_same->text();
    for (const ToneLabel* label : {m_identical, m_empty, m_message}) {
        if (label->isVisibleTo(this))
            return label->text();
    }
    return {};
}
