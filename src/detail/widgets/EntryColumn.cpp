// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/EntryColumn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "message/TranscriptRules.h"
#include "message/widgets/CodeFrame.h"
#include "message/widgets/CodeLinesView.h"
#include "message/widgets/MessageText.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 16;    // left and right of the rows
constexpr int topMargin = 12; // above the first and below the last row
constexpr int spacing = 10;   // between rows
constexpr int bubblePad = 10; // inside a user's bubble

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Rows sit on the column's viewport, whose background role children take
// over: a label there draws with the Text role, not WindowText. Both are
// set, so the caption keeps its colour wherever it is placed.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    label->setPalette(pal);
}

QLabel* caption(QWidget* parent, bool bold)
{
    QLabel* label = Labels::plain(QString(), parent, Labels::Wrap::none);
    label->setFont(TypeScale::caption(bold ? QFont::Bold : QFont::Normal));
    return label;
}

} // namespace

// One recycled row: a user's bubble, an answer or a tool line, whichever
// entry it is given.
class EntryRow final : public QWidget
{
public:
    explicit EntryRow(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(4);
        // A message's margins from the start, so that its text is first
        // laid out at the width it shows at.
        column->setContentsMargins(bubblePad, 0, bubblePad, 0);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        m_label = caption(this, true);
        m_time = caption(this, false);
        head->addWidget(m_label);
        head->addWidget(m_time);
        head->addStretch(1);
        column->addLayout(head);
        m_text = new MessageText(QString(), this);
        m_text->setCodeLines(true);
        column->addWidget(m_text);
    }

    // The tool line's parts, made when the row first shows a tool entry.
    void makeToolLine()
    {
        m_tool = new QWidget(this);
        auto* line = new QHBoxLayout(m_tool);
        line->setContentsMargins(0, 0, 0, 0);
        m_icon = new QLabel(m_tool);
        QLabel* icon = m_icon;
        Theme::follow(icon, [icon] { icon->setPixmap(Symbols::icon(u"wrench.and.screwdriver"_s).pixmap(12, 12)); });
        line->addWidget(m_icon, 0, Qt::AlignTop);
        m_toolText = caption(m_tool, false);
        m_toolText->setFont(Theme::monospacedFont(10.5));
        m_toolText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_toolText->setWordWrap(false);
        line->addWidget(m_toolText, 1);
        layout()->addWidget(m_tool);
    }

    void setEntry(const Entry& entry, Source source)
    {
        m_kind = entry.kind;
        const QString label = TranscriptRules::label(entry.kind, source);
        const bool message = entry.kind != Entry::Kind::tool;
        if (!message && !m_tool)
            makeToolLine();
        m_label->setVisible(message);
        m_text->setVisible(message);
        if (m_tool)
            m_tool->setVisible(!message);
        if (message) {
            m_label->setText(label);
            const QString time = entry.kind == Entry::Kind::user ? TranscriptRules::timeText(entry) : QString();
            m_time->setText(time);
            m_time->setVisible(!time.isEmpty());
            m_text->setText(entry.text);
            setAccessibleName(label);
        } else {
            m_time->hide();
            m_text->setText(QString());
            QStringList lines = entry.text.left(4096).split(u'\n');
            const bool cut = lines.size() > TranscriptRules::toolLines || entry.text.size() > 4096;
            lines = lines.mid(0, TranscriptRules::toolLines);
            m_toolText->setText(lines.join(u'\n') + (cut ? u"…"_s : QString()));
            setAccessibleName(entry.text.left(200));
        }
        const int inset = entry.kind == Entry::Kind::user ? bubblePad : 0;
        layout()->setContentsMargins(entry.kind == Entry::Kind::tool ? 0 : bubblePad, inset,
                                     entry.kind == Entry::Kind::tool ? 0 : bubblePad, inset);
        applyColours();
    }

    int heightAt(int width) const
    {
        QLayout* column = layout();
        column->activate();
        return column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_kind != Entry::Kind::user)
            return;
        // A user's message: over the accent colour at 12 %, rounded.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette().color(QPalette::Highlight), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && !m_applying)
            applyColours();
    }

private:
    // The captions' colours follow the palette: they are worked out again
    // whenever it changes (light and dark).
    void applyColours()
    {
        m_applying = true;
        const QColor primary = palette().color(QPalette::WindowText);
        setTextColour(m_label,
                      m_kind == Entry::Kind::user ? palette().color(QPalette::Highlight) : QColor(0xd9, 0x77, 0x06));
        setTextColour(m_time, withAlpha(primary, 0.35));
        if (m_toolText)
            setTextColour(m_toolText, withAlpha(primary, 0.6));
        m_applying = false;
    }

    Entry::Kind m_kind = Entry::Kind::assistant;
    QLabel* m_label = nullptr;
    QLabel* m_time = nullptr;
    MessageText* m_text = nullptr;
    QWidget* m_tool = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_toolText = nullptr;
    bool m_applying = false;
};

EntryColumn::EntryColumn(Source source, QWidget* parent) : QAbstractScrollArea(parent), m_source(source)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Conversación"));
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    m_tops.push_back(topMargin);
}

EntryColumn::~EntryColumn() = default;

void EntryColumn::setEntries(const QList<Entry>& entries)
{
    // The fonts are ready once entries are drawn.
    delete m_sample;
    m_sample = nullptr;
    for (EntryRow* row : std::as_const(m_inSight))
        giveBack(row);
    m_inSight.clear();
    m_entries = entries;
    m_heights.assign(size_t(entries.size()), 0);
    m_measured.assign(size_t(entries.size()), 0);
    m_tops.assign(size_t(entries.size()) + 1, topMargin);
    m_measuredWidth = -1;
    // From the very top, the margin above the first entry included.
    m_anchor = 0;
    m_anchorOffset = -topMargin;
    relayout();
}

int EntryColumn::rowWidth() const
{
    return std::max(80, viewport()->width() - 2 * margin);
}

// A first guess from the text's length alone, so that even a very long
// transcript is measured at once; the row's real height replaces it.
int EntryColumn::estimate(const Entry& entry, int perLine, int lineSpacing) const
{
    if (entry.kind == Entry::Kind::tool)
        return 2 * lineSpacing + 4;
    const int lines = 1 + int(entry.text.size() / perLine);
    const int pad = entry.kind == Entry::Kind::user ? 2 * bubblePad : 0;
    return pad + lineSpacing + 4 + lines * lineSpacing;
}

void EntryColumn::reestimate()
{
    const int width = rowWidth();
    // The font's measures once, not once per entry.
    const QFontMetrics metrics(font());
    const int perLine = std::max(20, width / std::max(1, metrics.averageCharWidth()));
    const int lineSpacing = metrics.lineSpacing();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_heights[size_t(i)] = estimate(m_entries[i], perLine, lineSpacing);
        m_measured[size_t(i)] = 0;
    }
    m_measuredWidth = width;
    m_dirtyFrom = 0;
}

void EntryColumn::updateTops(qsizetype from)
{
    const size_t count = m_heights.size();
    if (from < 0 || size_t(from) >= count + 1)
        return;
    for (size_t i = size_t(from); i < count; ++i)
        m_tops[i + 1] = m_tops[i] + m_heights[i] + spacing;
    m_dirtyFrom = qsizetype(count) + 1;
}

qint64 EntryColumn::contentHeight() const
{
    if (m_entries.isEmpty())
        return 0;
    return m_tops.back() - spacing + topMargin;
}

bool EntryColumn::measured(qsizetype index) const
{
    return index >= 0 && index < m_entries.size() && m_measured[size_t(index)];
}

// The entry that covers `y` (or the gap below it).
qsizetype EntryColumn::entryAt(qint64 y) const
{
    if (m_entries.isEmpty())
        return 0;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return std::max<qsizetype>(0, qsizetype(it - m_tops.begin()) - 1);
}

EntryRow* EntryColumn::takeRow()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    ++m_made;
    auto* row = new EntryRow(viewport());
    row->hide();
    // A row whose content asks for another height (its text laid out anew,
    // a code block's scroll bar, fonts settled once shown) is measured again.
    row->installEventFilter(this);
    return row;
}

void EntryColumn::giveBack(EntryRow* row)
{
    row->hide();
    if (m_spare.size() < poolSize)
        m_spare.append(row);
    else
        delete row;
}

// A widget shown asks for its paint in a posted event, one per child, which
// arrives after the frame it was shown for and paints it a second time. It
// is marked for this frame's paint instead.
void EntryColumn::shown(QWidget* widget)
{
    QCoreApplication::removePostedEvents(widget, QEvent::UpdateLater);
    for (QWidget* child : widget->findChildren<QWidget*>())
        QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
    widget->update();
}

void EntryColumn::fill(EntryRow* row, const Entry& entry, int width)
{
    // At its width first, so that the text is laid out once, at the width
    // it shows at.
    if (row->width() != width) {
        row->resize(width, row->height());
        row->layout()->activate();
    }
    row->setEntry(entry, m_source);
    // Styled before it is measured, the parts it just made too: the style's
    // sizes (a code block's header and scroll bar) are part of its height,
    // which would otherwise change once it shows.
    row->ensurePolished();
    for (QWidget* w : row->findChildren<QWidget*>()) {
        w->ensurePolished();
        // The column is one Tab stop, its arrows scroll; the texts and code
        // blocks inside still take a click's focus.
        if (w->focusPolicy() & Qt::TabFocus)
            w->setFocusPolicy(w->focusPolicy() & Qt::ClickFocus ? Qt::ClickFocus : Qt::NoFocus);
    }
}

void EntryColumn::prepareFonts()
{
    // The fonts and their drawn characters are kept by the process, for
    // every view: each style once, one style a turn, so that no turn
    // carries them all.
    static int prepared = 0;
    // The letters, digits and signs most text is made of.
    const QString letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                            u"áéíóúüñÁÉÍÓÚÑ¿¡ .,;:!?'\"(){}/|-+=&%$#@^…"_s;
    // A question with its caption and time, then each style a text takes:
    // strong, emphasis, code and a link.
    const QString styles[] = {letters, u"**"_s + letters + u"**"_s, u"*"_s + letters + u"*"_s,
                              u"`"_s + letters + u"` [enlace](https://example.org)"_s};
    // Then a code block's lines and caption, drawn in their fonts alone: a
    // block of its own would be coloured, and its colours kept, for nothing.
    const QFont codeFonts[] = {CodeLinesView::linesFont(), CodeFrame::captionFont(QFont::Bold),
                               CodeFrame::captionFont()};
    constexpr int turns = int(std::size(styles) + std::size(codeFonts));
    if (prepared >= turns || !m_entries.isEmpty()) {
        delete m_sample;
        m_sample = nullptr;
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const int width = rowWidth();
    // Opaque, as a window's surface is, so that the characters are drawn
    // for the kind of surface the rows are painted on.
    const auto canvas = [&](QSize size) {
        QPixmap pixmap((QSizeF(size) * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(palette().color(QPalette::Window));
        return pixmap;
    };
    if (prepared >= int(std::size(styles))) {
        QPixmap pixmap = canvas(QSize(width, 30));
        QPainter painter(&pixmap);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(codeFonts[prepared++ - int(std::size(styles))]);
        painter.drawText(QPointF(0, 20), letters);
        painter.end();
        QTimer::singleShot(0, this, &EntryColumn::prepareFonts);
        return;
    }
    // A row of its own, not one of the pool's: the rows' widths change
    // once entries come (the scroll bar), and a pooled row laid out at
    // this one would be laid out again.
    if (!m_sample) {
        m_sample = new EntryRow(viewport());
        m_sample->hide();
    }
    Entry sample;
    sample.kind = Entry::Kind::user;
    sample.text = styles[prepared++];
    sample.time = QDateTime::currentDateTime();
    fill(m_sample, sample, width);
    m_sample->resize(width, m_sample->heightAt(width));
    m_sample->layout()->activate();
    QPixmap pixmap = canvas(m_sample->size());
    m_sample->render(&pixmap);
    QTimer::singleShot(0, this, &EntryColumn::prepareFonts);
}

void EntryColumn::setRange()
{
    const qint64 total = contentHeight();
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, int(std::clamp<qint64>(total - page, 0, std::numeric_limits<int>::max())));
}

// Shows the scroll bar when the column is taller than the view, at once:
// left to itself the scroll area would decide only in a posted event, after
// the rows were laid out at the width the bar then takes from them.
bool EntryColumn::fitBar()
{
    const Qt::ScrollBarPolicy policy =
        contentHeight() > viewport()->height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() == policy)
        return false;
    setVerticalScrollBarPolicy(policy);
    return true;
}

void EntryColumn::relayout()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    if (rowWidth() != m_measuredWidth)
        reestimate();
    updateTops(m_dirtyFrom);
    fitBar();
    const int width = rowWidth();
    if (width != m_measuredWidth) {
        reestimate();
        updateTops(m_dirtyFrom);
    }
    const int page = viewport()->height();
    QHash<qsizetype, EntryRow*> placed;
    // Twice at most: a correction can bring the end of the column into
    // sight, and then the position is taken back to the new end.
    for (int pass = 0; pass < 3 && !m_entries.isEmpty(); ++pass) {
        m_anchor = std::clamp<qsizetype>(m_anchor, 0, m_entries.size() - 1);
        const qint64 top = m_tops[size_t(m_anchor)] + m_anchorOffset;
        qint64 y = m_tops[size_t(m_anchor)];
        qsizetype dirty = -1;
        for (qsizetype i = m_anchor; i < m_entries.size() && y < top + page; ++i) {
            EntryRow* row = m_inSight.take(i);
            if (!row)
                row = placed.take(i);
            if (!row) {
                row = takeRow();
                fill(row, m_entries[i], width);
            }
            if (!m_measured[size_t(i)]) {
                const int height = row->heightAt(width);
                if (height != m_heights[size_t(i)] && dirty < 0)
                    dirty = i;
                m_heights[size_t(i)] = height;
                m_measured[size_t(i)] = 1;
            }
            const int height = m_heights[size_t(i)];
            row->setGeometry(margin, int(y - top), width, height);
            row->layout()->activate();
            if (row->isHidden()) {
                row->show();
                shown(row);
            }
            placed.insert(i, row);
            y += height + spacing;
        }
        if (dirty >= 0)
            updateTops(dirty);
        // Held within the column: past the end, the last screen shows.
        const qint64 maxTop = std::max<qint64>(0, contentHeight() - page);
        if (top <= maxTop)
            break;
        m_anchor = entryAt(maxTop);
        m_anchorOffset = maxTop - m_tops[size_t(m_anchor)];
        // The rows placed in this pass are moved (not rebuilt) in the next.
        m_inSight.insert(placed);
        placed.clear();
    }
    for (EntryRow* row : std::as_const(m_inSight))
        giveBack(row);
    m_inSight = placed;
    // The real heights can tip the column over the view's height or back.
    const bool barChanged = fitBar();
    setRange();
    if (!m_entries.isEmpty()) {
        const qint64 top = m_tops[size_t(m_anchor)] + m_anchorOffset;
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(int(std::min<qint64>(top, std::numeric_limits<int>::max())));
    } else {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(0);
    }
    m_layingOut = false;
    // Once more at the width the bar left; not again, should that tip it
    // back (a column just as tall as the view).
    if (barChanged && !m_refitting) {
        m_refitting = true;
        relayout();
        m_refitting = false;
    }
}

void EntryColumn::scrollContentsBy(int, int)
{
    if (m_layingOut || m_entries.isEmpty())
        return;
    const qint64 value = verticalScrollBar()->value();
    const bool toEnd = value >= verticalScrollBar()->maximum();
    m_anchor = entryAt(value);
    m_anchorOffset = value - m_tops[size_t(m_anchor)];
    relayout();
    // The end of the bar is the end of the column, also when the last rows
    // just measured taller than their estimates.
    if (toEnd)
        goToEnd();
}

void EntryColumn::goToEnd()
{
    QScrollBar* bar = verticalScrollBar();
    for (int pass = 0; pass < 8 && !m_entries.isEmpty(); ++pass) {
        const qint64 maxTop = std::max<qint64>(0, contentHeight() - viewport()->height());
        m_anchor = entryAt(maxTop);
        m_anchorOffset = maxTop - m_tops[size_t(m_anchor)];
        relayout();
        if (bar->value() >= bar->maximum())
            break;
    }
}

void EntryColumn::scrollToEntry(qsizetype index)
{
    if (m_entries.isEmpty())
        return;
    m_anchor = std::clamp<qsizetype>(index, 0, m_entries.size() - 1);
    m_anchorOffset = m_anchor == 0 ? -topMargin : 0;
    relayout();
}

void EntryColumn::keyPressEvent(QKeyEvent* event)
{
    // Home and End go to the first and the last entry; the arrows and the
    // page keys move the scroll bar.
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        scrollToEntry(0);
        return;
    }
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
        goToEnd();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void EntryColumn::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void EntryColumn::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Text sizes follow the font: every height is measured again.
    if (event->type() == QEvent::FontChange) {
        m_measuredWidth = -1;
        relayout();
    }
}

bool EntryColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && !m_layingOut && !m_remeasureQueued) {
        for (EntryRow* row : std::as_const(m_inSight)) {
            if (row == watched) {
                m_remeasureQueued = true;
                QMetaObject::invokeMethod(this, &EntryColumn::remeasure, Qt::QueuedConnection);
                break;
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The rows in sight measured again at the column's width; a changed height
// moves the entries below it, and a column shown to its end stays there.
void EntryColumn::remeasure()
{
    m_remeasureQueued = false;
    if (m_layingOut || m_entries.isEmpty())
        return;
    const int width = rowWidth();
    if (width != m_measuredWidth) {
        relayout();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
    qsizetype dirty = -1;
    for (auto it = m_inSight.cbegin(); it != m_inSight.cend(); ++it) {
        const qsizetype i = it.key();
        if (i < 0 || i >= m_entries.size())
            continue;
        const int height = it.value()->heightAt(width);
        if (height == m_heights[size_t(i)])
            continue;
        m_heights[size_t(i)] = height;
        m_measured[size_t(i)] = 1;
        dirty = dirty < 0 ? i : std::min(dirty, i);
    }
    if (dirty < 0)
        return;
    updateTops(dirty);
    if (atEnd) {
        const qint64 maxTop = std::max<qint64>(0, contentHeight() - viewport()->height());
        m_anchor = entryAt(maxTop);
        m_anchorOffset = maxTop - m_tops[size_t(m_anchor)];
    }
    relayout();
}

bool EntryColumn::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint)
        return true; // the rows draw themselves
    return QAbstractScrollArea::viewportEvent(event);
}

QList<QWidget*> EntryColumn::rows() const
{
    QList<qsizetype> keys = m_inSight.keys();
    std::sort(keys.begin(), keys.end());
    QList<QWidget*> out;
    for (qsizetype key : keys)
        out.append(m_inSight.value(key));
    return out;
}

qsizetype EntryColumn::entryOf(const QWidget* row) const
{
    for (auto it = m_inSight.begin(); it != m_inSight.end(); ++it)
        if (it.value() == row)
            return it.key();
    return -1;
}
