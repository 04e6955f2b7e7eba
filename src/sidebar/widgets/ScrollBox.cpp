// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/ScrollBox.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "sidebar/ScrollBoxGeometry.h"

// Wraps an item view and replaces its scroll bars with one slim bar laid over the rows. The view's
// own vertical scroll bar is hidden but still holds the scroll position: the slim bar paints from
// it, and drags and eased scrolls write to it. relayout() compares the row count with the limit
// and picks the height, then places and shows the bar. Ids given by the caller, or read from the
// model once a role is set, turn a drag target or a selection into a row.
class ScrollBox::Bar final : public QWidget
{
public:
    explicit Bar(ScrollBox* box) : QWidget(box), m_box(box) { setAttribute(Qt::WA_NoMousePropagation); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QColor track = primary;
        track.setAlphaF(0.08f);
        QColor thumb = primary;
        thumb.setAlphaF(0.38f);
        // The track stops 3 short of each end, so the thumb is scaled to it below: in a box of 190
        // the track is 184, and an offset of 95 is drawn at 3 + 92.
        const QRectF r = QRectF(rect()).adjusted(0, 3, 0, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(r, r.width() / 2, r.width() / 2);
        const double h = m_box->boxHeight();
        const double offset = ScrollBoxGeometry::thumbOffset(h, m_box->rowsHeight(), m_box->rowsTop());
        const double th = m_box->thumbHeight();
        p.setBrush(thumb);
        const QRectF t(r.left(), r.top() + offset * (r.height() / h), r.width(), th * (r.height() / h));
        p.drawRoundedRect(t, r.width() / 2, r.width() / 2);
    }
    void mousePressEvent(QMouseEvent* e) override { m_box->dragTo(e->position().y()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_box->dragTo(e->position().y());
    }

private:
    ScrollBox* m_box;
};

ScrollBox::ScrollBox(QAbstractItemView* view, int limit, int height, QWidget* parent)
    : QWidget(parent), m_view(view), m_bar(new Bar(this)), m_limit(limit), m_height(height)
{
    auto* layout = new QVBoxLayout(this);
    // The box reaches 6 points beyond its container on both sides; the
    // rows keep 6 points on the leading side and 16 on the trailing one.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setParent(this);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-pixel mode makes the scroll bar's values pixels, which rowsHeight(), rowsTop() and
    // scrollToId() count on.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_bar, qOverload<>(&QWidget::update));
    // The range changes when the view lays out other rows, so the height and the bar follow the
    // model without a call from outside.
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { relayout(); });
    // The view joined the box after the bar and would cover it.
    m_bar->raise();
    relayout();
}

ScrollBox::~ScrollBox() = default;

void ScrollBox::setLimits(int limit, int height)
{
    if (limit == m_limit && height == m_height)
        return;
    m_limit = limit;
    m_height = height;
    relayout();
}

// The old selection is kept aside first, and relayout() runs before the scroll so that the scroll
// is worked out against the new height.
void ScrollBox::setIds(const QStringList& ids, const std::optional<QString>& selected)
{
    const std::optional<QString> before = m_selected;
    m_ids = ids;
    m_selected = selected;
    relayout();
    selectionMoved(before);
}

// From here on a role of 0 or more makes ids() and rowOf() read the model; the stored ids serve
// only while there is no role or no model.
void ScrollBox::setIdRole(int role)
{
    m_idRole = role;
    m_ids.clear();
}

void ScrollBox::setSelected(const std::optional<QString>& selected)
{
    const std::optional<QString> before = m_selected;
    m_selected = selected;
    relayout();
    selectionMoved(before);
}

QStringList ScrollBox::ids() const
{
    if (m_idRole < 0 || !m_view->model())
        return m_ids;
    QStringList out;
    const QAbstractItemModel* model = m_view->model();
    out.reserve(model->rowCount());
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(m_idRole).toString();
    return out;
}

// Compares row by row without building the id list; of duplicate ids the first row wins, and -1
// means none.
int ScrollBox::rowOf(const QString& id) const
{
    if (m_idRole < 0 || !m_view->model())
        return int(m_ids.indexOf(id));
    const QAbstractItemModel* model = m_view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(m_idRole).toString() == id)
            return i;
    return -1;
}

void ScrollBox::selectionMoved(const std::optional<QString>& before)
{
    // Marked as appeared even if nothing scrolls, so only the very first call counts as the first
    // appearance.
    const bool firstTime = !m_appeared;
    m_appeared = true;
    if (!ScrollBoxGeometry::scrollsToSelection(before, m_selected, firstTime) || !scrolls())
        return;
    const int row = rowOf(*m_selected);
    if (row < 0)
        return;
    // The least scroll that shows the whole row.
    const QRect r = m_view->visualRect(m_view->model()->index(row, 0));
    // The row's rectangle is in viewport coordinates, where bottom() is the last pixel inside. A
    // row at 180 with height 30 in a viewport of 190 has bottom 209, so the value grows by 209 + 1
    // - 190 = 20.
    const int value = m_view->verticalScrollBar()->value();
    const int viewHeight = m_view->viewport()->height();
    if (r.top() < 0)
        easeTo(value + r.top());
    else if (r.bottom() >= viewHeight)
        easeTo(value + r.bottom() + 1 - viewHeight);
}

void ScrollBox::easeTo(int value)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (!m_ease) {
        m_ease = new QVariantAnimation(this);
        m_ease->setDuration(150);
        m_ease->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_view->verticalScrollBar()->setValue(v.toInt());
            m_bar->update();
        });
    }
    // Starting again from the present value lets a second change in mid-ease go on from where the
    // rows are, without a jump.
    m_ease->stop();
    m_ease->setStartValue(bar->value());
    m_ease->setEndValue(value);
    m_ease->start();
}

bool ScrollBox::scrolls() const
{
    return ScrollBoxGeometry::scrolls(m_view->model() ? m_view->model()->rowCount() : 0, m_limit);
}

double ScrollBox::boxHeight() const
{
    return m_view->viewport()->height();
}

// The scroll maximum is what does not fit: 250 of rows in a box of 190 give a maximum of 60, and
// 60 + 190 is 250 again. Rows that all fit give the box's own height.
double ScrollBox::rowsHeight() const
{
    const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
    if (rows == 0)
        return 0;
    // Total height of the rows, as the view lays them out.
    return m_view->verticalScrollBar()->maximum() + boxHeight();
}

double ScrollBox::rowsTop() const
{
    return -m_view->verticalScrollBar()->value();
}

bool ScrollBox::hasBar() const
{
    return scrolls() && ScrollBoxGeometry::hasBar(boxHeight(), rowsHeight());
}

double ScrollBox::thumbHeight() const
{
    return ScrollBoxGeometry::thumbHeight(boxHeight(), rowsHeight());
}

QRect ScrollBox::barRect() const
{
    return m_bar->geometry();
}

void ScrollBox::dragTo(double y)
{
    // A running ease would overwrite the drag at its next step.
    if (m_ease)
        m_ease->stop();
    const auto target = ScrollBoxGeometry::dragTarget(ids(), boxHeight(), rowsHeight(), y);
    if (target)
        scrollToId(target->id, target->anchor);
}

void ScrollBox::scrollToId(const QString& id, double anchor)
{
    const int i = rowOf(id);
    if (i < 0 || !m_view->model())
        return;
    const QRect r = m_view->visualRect(m_view->model()->index(int(i), 0));
    QScrollBar* bar = m_view->verticalScrollBar();
    // The row's top in content coordinates, placed at `anchor` of the box.
    const double rowTop = r.top() + bar->value();
    // Anchor 0 puts the row at the top, 1 at the bottom. A row at 300 with height 30 in a box of
    // 190 and anchor 0.5 gives 300 - 0.5 * 160 = 220, which centres it. setValue() keeps the
    // result within the range.
    const double target = rowTop - anchor * (boxHeight() - r.height());
    bar->setValue(qRound(target));
    m_bar->update();
}

void ScrollBox::relayout()
{
    const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
    if (!scrolls()) {
        int h = 0;
        // Asking every row for its height stays cheap, as this branch only sees lists within the
        // limit.
        for (int i = 0; i < rows; ++i)
            h += m_view->sizeHintForRow(i);
        const int spacing = 0;
        setFixedHeight(h + spacing);
    } else {
        setFixedHeight(m_height);
    }
    m_bar->setGeometry(width() - 6 - 3, 0, 6, height());
    m_bar->setVisible(hasBar());
    // The bar lies over the rows: repainting it repaints the rows under it,
    // so it repaints only when what it shows may have changed.
    const QSizeF shown(rowsHeight(), boxHeight());
    if (shown != m_barShown) {
        m_barShown = shown;
        m_bar->update();
    }
}

void ScrollBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport may be resized after the box has laid itself out, and hasBar() depends on the
    // viewport's height.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_bar->setVisible(hasBar());
    return QWidget::eventFilter(watched, event);
}
