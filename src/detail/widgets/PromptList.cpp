// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/PromptList.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include "base/L10n.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// The space under each row and between the numbers and the texts.
constexpr int rowGap = 6;
constexpr int numberGap = 8;
// More characters than six lines of any window can hold: a longer prompt
// is laid out only this far.
constexpr qsizetype laidOutLimit = 6 * 600;

// Letters the interface font itself draws, so that one advance per letter
// bounds a line's width without shaping it.
bool plainLatin(QStringView text)
{
    // An empty text passes, since no character fails the test. Control characters such as a tab
    // are turned away because their width isn't bounded by the font's widest letter.
    for (QChar c : text) {
        if (c.unicode() >= 0x250 || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

PromptListModel::PromptListModel(QObject* parent) : QAbstractListModel(parent) {}

// The reset makes attached views drop their current index and selection along with the old rows.
void PromptListModel::setPrompts(const QStringList& prompts)
{
    beginResetModel();
    m_prompts = prompts;
    endResetModel();
}

int PromptListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_prompts.size());
}

QVariant PromptListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_prompts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_prompts.at(index.row());
    case NumberRole:
        return QString(QLocale().toString(index.row() + 1) + u'.');
    case Qt::AccessibleTextRole:
        // Assistive tools get the number and text as one string, "1. " and the prompt for row 0,
        // cut at 3600 characters. DisplayRole still returns the whole prompt.
        return QString(QLocale().toString(index.row() + 1) + u". " + m_prompts.at(index.row()).left(laidOutLimit));
    default:
        return {};
    }
}

PromptListView::PromptListView(QWidget* parent)
    : QListView(parent), m_model(new PromptListModel(this)), m_textFont(TypeScale::callout()),
      m_numberFont(TypeScale::monoCaption())
{
    setModel(m_model);
    setItemDelegate(new PromptDelegate(this));
    setAccessibleName(tr_("Lo que pediste en esta sesión"));
    setFrameShape(QFrame::NoFrame);
    // Neither bar is ever needed: heightForWidth asks for room for every row, and the text wraps
    // to the width it gets.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The page behind shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; }"_s);
    copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
}

void PromptListView::setPrompts(const QStringList& prompts)
{
    // An unchanged list keeps its selection and the heights already laid out.
    if (prompts == m_model->prompts())
        return;
    // The model must hold the new prompts first, because forgetHeights sizes m_shapes from the
    // model's list.
    m_model->setPrompts(prompts);
    forgetHeights();
}

// Drops everything measured for the old prompts or fonts. With m_laidWidth at -1 no text width can
// match, as those are at least 1, so rowHeight never indexes the emptied m_laid.
void PromptListView::forgetHeights()
{
    m_shapes = QList<Shape>(m_model->prompts().size());
    m_laid.clear();
    m_laidWidth = -1;
    m_numberWidth = -1;
    m_figures.reset();
    updateGeometry();
}

int PromptListView::textLeft() const
{
    if (m_numberWidth < 0) {
        // The last row has the largest number, so with 120 prompts the column is as wide as "120."
        // and all the texts start at the same x. An empty list is measured as if it had one row.
        const QString widest = QLocale().toString(std::max<qsizetype>(1, m_model->prompts().size())) + u'.';
        m_numberWidth = QFontMetrics(m_numberFont).horizontalAdvance(widest);
    }
    return m_numberWidth + numberGap;
}

// Splits the prompt at its line breaks, wraps each part to `width` and stops after maxLines.
// `lines` may be null when only the count is wanted; `cut` tells that text was left over.
PromptListView::Laid PromptListView::layOut(int row, int width, QStringList* lines) const
{
    Laid laid;
    const QString& prompt = m_model->prompts().at(row);
    const QFontMetrics metrics(m_textFont);
    const QStringView text = QStringView(prompt).left(laidOutLimit);
    const auto add = [&](QStringView line) {
        ++laid.lines;
        if (lines)
            lines->append(line.toString());
    };
    // For "a\nb" the first turn adds "a" and moves `from` to 2; the second finds no break and adds
    // "b" as the last part. A text ending in a break gets an empty line at its end.
    for (qsizetype from = 0;;) {
        qsizetype end = text.indexOf(u'\n', from);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QStringView source = text.sliced(from, end - from);
        // With a widest letter of 20 pixels, 30 letters take at most 600, so they fit a width of
        // 700 without shaping.
        if (plainLatin(source) && source.size() * metrics.maxWidth() <= width) {
            // Certainly one line: nothing to shape.
            add(source);
        } else {
            QTextLayout layout(source.toString(), m_textFont);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // The line just created is the seventh, which proves that the text goes on. A text
                // that ends exactly on the sixth line never gets here and isn't marked as cut.
                if (laid.lines == maxLines) {
                    laid.cut = true;
                    break;
                }
                add(source.sliced(line.textStart(), line.textLength()));
            }
            layout.endLayout();
        }
        if (laid.cut || last)
            break;
        from = end + 1;
        // A break after the sixth line means there is more to the prompt, even if only an empty
        // line follows.
        if (laid.lines == maxLines) {
            laid.cut = true;
            break;
        }
    }
    // A prompt longer than laidOutLimit is cut even if its laid-out part fills fewer than six
    // lines.
    if (text.size() < prompt.size())
        laid.cut = true;
    laid.lines = std::max(1, laid.lines);
    if (lines && laid.cut && !lines->isEmpty()) {
        QString& end = lines->last();
        // The mark is added before eliding, so a short last line keeps all its words and a full
        // one gives up letters to make room for it.
        end = metrics.elidedText(end + u'…', Qt::ElideRight, width);
        if (!end.endsWith(u'…'))
            end += u'…';
    }
    ++m_measured;
    return laid;
}

// Guesses the line count from lengths alone, without shaping. Since it divides by `textWidth`,
// callers must pass at least 1, as rowHeight does.
int PromptListView::estimatedLines(int row, int textWidth) const
{
    Shape& shape = m_shapes[row];
    if (!shape.known) {
        shape.known = true;
        const QString& prompt = m_model->prompts().at(row);
        qsizetype from = 0;
        // The source lines are scanned once per prompt and the lengths serve every width. Six are
        // enough, since each counts for at least one line and the result is capped at six. The cap
        // of 3600 keeps a length within quint16.
        while (shape.count < maxLines) {
            const qsizetype end = prompt.indexOf(u'\n', from);
            const qsizetype stop = end < 0 ? prompt.size() : end;
            shape.lengths[shape.count++] = quint16(std::min<qsizetype>(stop - from, laidOutLimit));
            if (end < 0)
                break;
            from = end + 1;
        }
    }
    const int average = figures().averageChar;
    int lines = 0;
    // Rounds up: 120 letters averaging 7 pixels make 840, which at a width of 350 gives 3 lines.
    // An empty source line still counts as one.
    for (int i = 0; i < shape.count && lines < maxLines; ++i)
        lines += std::max(1, int((qint64(shape.lengths[i]) * average + textWidth - 1) / textWidth));
    return std::clamp(lines, 1, int(maxLines));
}

const PromptListView::Figures& PromptListView::figures() const
{
    if (!m_figures) {
        const QFontMetrics text(m_textFont);
        m_figures =
            Figures{std::max(1, text.averageCharWidth()), text.lineSpacing(), QFontMetrics(m_numberFont).lineSpacing()};
    }
    return *m_figures;
}

int PromptListView::heightOf(int lines) const
{
    const Figures& f = figures();
    // Two lines of 17 pixels beside a number 14 high give 34 plus the gap of 6, so 40.
    return std::max(f.numberLine, lines * f.textLine) + rowGap;
}

int PromptListView::rowHeight(int row, int width) const
{
    if (row < 0 || row >= m_model->prompts().size())
        return 0;
    const int textWidth = std::max(1, width - textLeft());
    // The width is compared first because m_laid has an entry per prompt only once shownLines has
    // set m_laidWidth.
    if (textWidth == m_laidWidth && m_laid.at(row) >= 0)
        return heightOf(m_laid.at(row));
    return heightOf(estimatedLines(row, textWidth));
}

QStringList PromptListView::shownLines(int row, int width) const
{
    QStringList lines;
    if (row < 0 || row >= m_model->prompts().size())
        return lines;
    const int textWidth = std::max(1, width - textLeft());
    // Line counts are kept for one width at a time; painting at another width starts again with
    // every row at -1.
    if (textWidth != m_laidWidth) {
        m_laidWidth = textWidth;
        m_laid = QList<qint8>(m_model->prompts().size(), qint8(-1));
    }
    // Read before m_laid[row] is written, for afterwards rowHeight would return the new height and
    // the difference would go unnoticed.
    const int before = rowHeight(row, width);
    const Laid laid = layOut(row, textWidth, &lines);
    m_laid[row] = qint8(laid.lines);
    // The estimate was off: the rows move to their laid-out heights.
    if (heightOf(laid.lines) != before)
        relayoutSoon();
    return lines;
}

// Runs from painting, where rows must not move, so the new layout waits for the next event-loop
// turn. The flag lets all rows of one paint share a single relayout, and a destroyed view cancels
// the timer.
void PromptListView::relayoutSoon() const
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    auto* self = const_cast<PromptListView*>(this);
    QTimer::singleShot(0, self, [self] {
        self->m_relayoutQueued = false;
        self->updateGeometry();
        self->doItemsLayout();
        self->viewport()->update();
    });
}

// Adds up all rows, mixing laid-out heights with estimates, so the answer may change after rows
// have been painted.
int PromptListView::heightForWidth(int width) const
{
    const int inner = std::max(1, width - 2 * frameWidth());
    int total = 0;
    for (int row = 0; row < m_model->prompts().size(); ++row)
        total += rowHeight(row, inner);
    return total + 2 * frameWidth();
}

QSize PromptListView::sizeHint() const
{
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

QSize PromptListView::minimumSizeHint() const
{
    return {100, 0};
}

void PromptListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The rows are laid out for the new width from the heights kept for it.
    doItemsLayout();
}

void PromptListView::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, which has its own copy action, so that the text goes out
    // through copyText.
    if (event->matches(QKeySequence::Copy)) {
        copyCurrent();
        return;
    }
    QListView::keyPressEvent(event);
}

void PromptListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard has no useful mouse position, so it applies to the current
    // row.
    const QModelIndex at = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!at.isValid())
        return;
    // copyCurrent works on the current row, so the row under the mouse must become current before
    // the menu opens.
    setCurrentIndex(at);
    QMenu menu(this);
    menu.addAction(tr_("Copiar"), this, &PromptListView::copyCurrent);
    menu.exec(event->globalPos());
}

// The page around the list scrolls, never the list itself.
void PromptListView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void PromptListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
}

void PromptListView::copyCurrent()
{
    const QModelIndex at = currentIndex();
    // Copies the full prompt, not the six lines shown. An empty std::function would throw if
    // called, hence the check.
    if (at.isValid() && copyText)
        copyText(m_model->prompts().at(at.row()));
}

PromptDelegate::PromptDelegate(PromptListView* view) : QStyledItemDelegate(view), m_view(view) {}

QSize PromptDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = m_view->viewport()->width();
    // The width has to match the one paint hands to shownLines; otherwise the laid-out height
    // isn't found and the row stays at its estimate.
    return {width, m_view->rowHeight(index.row(), width)};
}

void PromptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    // A row whose height was estimated too low would otherwise draw over the next one until the
    // relayout.
    painter->setClipRect(r);
    if (option.state & QStyle::State_Selected) {
        QColor band = option.palette.color(QPalette::Highlight);
        band.setAlphaF(0.18f);
        painter->fillRect(r.adjusted(0, 0, 0, -rowGap / 2), band);
    }
    QColor text = option.palette.color(QPalette::WindowText);
    QColor secondary = text;
    secondary.setAlphaF(0.6f);
    const int left = m_view->textLeft();
    const QFont& numberFont = m_view->numberFont();
    const QFont& textFont = m_view->textFont();
    const QFontMetrics nm(numberFont);
    const QFontMetrics tm(textFont);
    // Both columns share the first line's baseline.
    const int ascent = std::max(nm.ascent(), tm.ascent());
    painter->setFont(numberFont);
    painter->setPen(secondary);
    painter->drawText(QPoint(r.left(), r.top() + ascent), index.data(PromptListModel::NumberRole).toString());
    painter->setFont(textFont);
    painter->setPen(text);
    int baseline = r.top() + ascent;
    // This call also records the row's real height and may queue a relayout, so painting is what
    // corrects the estimates.
    for (const QString& line : m_view->shownLines(index.row(), r.width())) {
        painter->drawText(QPoint(r.left() + left, baseline), line);
        baseline += tm.lineSpacing();
    }
    if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(m_view);
        focus.rect = r.adjusted(0, 0, 0, -rowGap / 2);
        m_view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_view);
    }
    painter->restore();
}
