// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/RegexTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/ErrorLine.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/RegexMatchModel.h"
#include "devtools/widgets/RoundedPanel.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"

namespace {

// One match row: "<i>." in a 28-pixel column, the match, its groups, and
// "L:C" at the trailing end.
class MatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same for every row, whatever its content; the list's uniform item sizes rely on this.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {200, QFontMetrics(TypeScale::monoCallout()).height() + 8};
    }

    // Draws the row from both ends inwards: the position at the right, the number at the left,
    // then the match and, if room is left, its groups. In a row 300 pixels wide starting at 0,
    // with a position 40 wide, the right limit drops from 291 to 243 and the match starts at x =
    // 40.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // initStyleOption() filled in the joined display text; emptied, the style draws only the
        // background and the selection, and the parts below are not painted over it.
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        QPalette palette = option.palette;
        // The tones below are asked for with this copy of the palette, so a selected row uses the
        // highlighted text colour as its base.
        if (selected)
            palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        painter->save();
        QRect r = option.rect.adjusted(4, 0, -8, 0);
        const QString position = index.data(RegexMatchModel::PositionRole).toString();
        painter->setFont(TypeScale::caption());
        painter->setPen(ToolLook::colour(ToolLook::Tone::tertiary, palette));
        // Measured while the caption font is still set, since the limit for the other parts
        // depends on it.
        const int positionWidth = painter->fontMetrics().horizontalAdvance(position);
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, position);
        r.setRight(r.right() - positionWidth - 8);

        painter->setPen(ToolLook::colour(ToolLook::Tone::secondary, palette));
        painter->drawText(QRect(r.left(), r.top(), 28, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(RegexMatchModel::NumberRole).toString());
        int x = r.left() + 28 + 8;

        painter->setFont(TypeScale::monoCallout());
        painter->setPen(ToolLook::colour(ToolLook::Tone::primary, palette));
        // The match may take all the room up to the position; in a very narrow row the width is
        // held at 0 instead of going negative.
        const QString match = painter->fontMetrics().elidedText(index.data(RegexMatchModel::MatchRole).toString(),
                                                                Qt::ElideRight, std::max(0, r.right() - x));
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, match);
        // Advances by the text as elided, so the groups follow what was really drawn.
        x += painter->fontMetrics().horizontalAdvance(match) + 8;

        const QString groups = index.data(RegexMatchModel::GroupsRole).toString();
        // When the match has used up the row, the groups are left out.
        if (!groups.isEmpty() && x < r.right()) {
            painter->setFont(TypeScale::monoCaption());
            painter->setPen(ToolLook::colour(ToolLook::Tone::secondary, palette));
            const QString shown = painter->fontMetrics().elidedText(groups, Qt::ElideRight, r.right() - x);
            painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
        // The view uses the same painter for the next rows, so font and pen must not leak out of
        // this one.
        painter->restore();
    }
};

} // namespace

// Builds the inputs, the warnings, the text box and the match list, and then the compute object
// that ties them together. The initial pattern, switch and text are set before the change signals
// are connected, so filling them schedules nothing and the first run comes from runNow() alone.
RegexTool::RegexTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_pattern = new QLineEdit(RegexTester::initialPattern(), this);
    m_pattern->setPlaceholderText(tr_("Expresión regular"));
    m_pattern->setAccessibleName(tr_("Expresión regular"));
    m_pattern->setFont(TypeScale::monoBody());
    column->addWidget(m_pattern);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_ignoreCase = new QCheckBox(tr_("Ignorar mayúsculas"), this);
    m_ignoreCase->setChecked(true);
    m_multiline = new QCheckBox(tr_("Multilínea (^ $ por línea)"), this);
    m_invalid = new ErrorLine(this);
    m_timedOut = new ErrorLine(this);
    m_count = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), {}, this);
    controls->addWidget(m_ignoreCase);
    controls->addWidget(m_multiline);
    controls->addStretch(1);
    controls->addWidget(m_count);
    column->addLayout(controls);
    // The warnings under the switches, wrapped: in the row they pushed the
    // count out of a narrow window and were cut themselves.
    auto* warnings = new QHBoxLayout;
    warnings->setSpacing(12);
    for (ErrorLine* line : {m_invalid, m_timedOut}) {
        line->label()->setWordWrap(true);
        warnings->addWidget(line, 1);
    }
    column->addLayout(warnings);

    m_text = new CodeBox(tr_("Texto de prueba"), true, QStringLiteral("txt"), true, this);
    m_text->setText(RegexTester::initialText());
    column->addWidget(m_text, 1);

    m_model = new RegexMatchModel(this);
    auto* listFrame = new RoundedPanel(8, false, true, this);
    auto* listLayout = new QVBoxLayout(listFrame);
    // One pixel on each side keeps the list off the panel's outline.
    listLayout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListView(listFrame);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate, so the list is made its parent.
    m_list->setItemDelegate(new MatchDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(tr_("Coincidencias"));
    listLayout->addWidget(m_list);
    // The list keeps this height, and the text box, with the stretch, takes any extra room.
    listFrame->setFixedHeight(130);
    column->addWidget(listFrame);

    // The outer function runs on the GUI thread and copies the inputs; the work may then run
    // elsewhere without touching a widget.
    m_compute = new LiveCompute(
        [this] {
            const QString pattern = m_pattern->text();
            const QString text = m_text->text();
            const bool ignoreCase = m_ignoreCase->isChecked();
            const bool multiline = m_multiline->isChecked();
            LiveCompute::Job job;
            // Never negative, so it is above the threshold of -1 passed below and even an empty
            // input goes to a worker. A pattern's cost does not follow from the text's length, so
            // size cannot decide here.
            job.size = text.size() + pattern.size();
            // Pattern, text and switches are captured by value. The tool's pointer is only passed
            // on to the step returned below and must not be used in the work itself.
            job.work = [this, pattern, text, ignoreCase, multiline]() -> std::function<void()> {
                RegexRun run = RegexTester::run(pattern, text, ignoreCase, multiline);
                // Runs back on the GUI thread, and only if no newer request was made, so display()
                // may change the widgets freely.
                return [this, run = std::move(run)] { display(run); };
            };
            return job;
        },
        this, -1);
    connect(m_pattern, &QLineEdit::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_text, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    connect(m_ignoreCase, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    connect(m_multiline, &QCheckBox::toggled, m_compute, &LiveCompute::schedule);
    // Puts the warnings, count, list and marks into the state of an empty run until the first
    // result arrives from the worker.
    display(RegexRun());
    m_compute->runNow();
}

// Shows one run everywhere at once, so the count, the rows and the marks agree with each other. An
// empty optional clears a warning left by the previous run.
void RegexTool::display(const RegexRun& run)
{
    m_invalid->setMessage(run.invalid ? std::optional(RegexTester::invalidText()) : std::nullopt);
    m_timedOut->setMessage(run.timedOut ? std::optional(RegexTester::timedOutText()) : std::nullopt);
    m_count->setText(RegexTester::countText(run.matches.size()));
    m_model->setMatches(run.matches);
    m_text->setMarks(run.marks());
}
