// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/widgets/UsageDashboard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/Badges.h"
#include "ui/widgets/PaintBands.h"
#include "ui/widgets/WindowPixels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "usage/FormatTokens.h"
#include "usage/UsagePills.h"
#include "usage/UsageStore.h"
#include "usage/widgets/RememberedLabel.h"

using namespace Qt::StringLiterals;

namespace {

qint64 newTokens(const UsageTotals& t)
{
    return t.input + t.output;
}

QColor familyColour(Family family)
{
    return SystemColours::rgb(Badges::familyColor(family));
}

QString familyKey(Family family)
{
    return family == Family::claude ? u"claude"_s : u"openai"_s;
}

// A caption in the secondary colour, wrapping; text from outside stays plain.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new RememberedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

QLabel* plain(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new RememberedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The geometry of a model row: the name in the leading 130 pixels, the
// count in the trailing 80, the bar 8 pixels high between them, 10 apart;
// rows 16 apart.
constexpr int kNameWidth = 130;
constexpr int kCountWidth = 80;
constexpr int kRowGap = 10;
constexpr int kBarHeight = 8;
constexpr int kRowSpacing = 16;

// The models of one family for the period.
class ModelRowsModel final : public QAbstractListModel
{
public:
    struct Row
    {
        QString name;
        QString count;
        double share = 0; // of the largest
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows)
    {
        if (rows.size() == m_rows.size()) {
            m_rows = std::move(rows);
            if (!m_rows.isEmpty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1));
            return;
        }
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void setBarWidth(int width)
    {
        if (width == m_barWidth)
            return;
        m_barWidth = width;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {UsageDashboard::FillWidthRole});
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return row.name;
        case Qt::AccessibleTextRole:
            return QString(row.name + u": "_s + row.count);
        case UsageDashboard::CountRole:
            return row.count;
        case UsageDashboard::FillWidthRole:
            // Its share of the bar's area, never narrower than 4 pixels.
            return std::max(m_barWidth * row.share, 4.0);
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
    int m_barWidth = 0;
};

// A model row: the name and the count as plain one-line labels draw them,
// the bar a capsule in the family's colour from the leading edge.
class ModelRowDelegate final : public QAbstractItemDelegate
{
public:
    ModelRowDelegate(const QColor& colour, QObject* parent) : QAbstractItemDelegate(parent), m_colour(colour) {}

    static int lineHeight(const QWidget* view) { return QFontMetrics(view->font()).height(); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool last = index.row() == index.model()->rowCount() - 1;
        return {option.rect.width(), lineHeight(option.widget) + (last ? 0 : kRowSpacing)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        const int width = static_cast<const QAbstractItemView*>(view)->viewport()->width();
        const int height = lineHeight(view);
        const QPoint at = option.rect.topLeft();
        const QRect name(at.x(), at.y(), kNameWidth, height);
        const QRect count(at.x() + width - kCountWidth, at.y(), kCountWidth, height);
        painter->save();
        painter->setFont(view->font());
        painter->setClipRect(name);
        view->style()->drawItemText(painter, name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                                    view->palette(), true, index.data().toString(), QPalette::WindowText);
        painter->setClipRect(count);
        view->style()->drawItemText(painter, count, Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                                    view->palette(), true, index.data(UsageDashboard::CountRole).toString(),
                                    QPalette::WindowText);
        // The bar's own strip: nothing of it is drawn beyond.
        const QRect bar(at.x() + kNameWidth + kRowGap, at.y() + (height - kBarHeight) / 2,
                        width - kNameWidth - kCountWidth - 2 * kRowGap, kBarHeight);
        painter->setClipRect(bar);
        painter->translate(bar.topLeft());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_colour);
        const double fill = index.data(UsageDashboard::FillWidthRole).toDouble();
        painter->drawRoundedRect(QRectF(0, 0, fill, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
        painter->restore();
    }

private:
    QColor m_colour;
};

// The list of a family's model rows, as high as all its rows, scrolled by
// the sheet's content; no focus, no selection, no background of its own.
class ModelList final : public QListView
{
public:
    ModelList(const QColor& colour, QWidget* parent) : QListView(parent), m_model(new ModelRowsModel(this))
    {
        setFont(TypeScale::callout());
        setModel(m_model);
        setItemDelegate(new ModelRowDelegate(colour, this));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    ModelRowsModel* rows() const { return m_model; }
    void setRows(QList<ModelRowsModel::Row> rows)
    {
        const bool resized = rows.size() != m_model->rowCount();
        m_model->setRows(std::move(rows));
        if (resized)
            updateGeometry();
    }

    QSize sizeHint() const override
    {
        const int n = m_model->rowCount();
        const int height = n == 0 ? 0 : n * ModelRowDelegate::lineHeight(this) + (n - 1) * kRowSpacing;
        return {QListView::sizeHint().width(), height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QListView::resizeEvent(event);
        m_model->setBarWidth(viewport()->width() - kNameWidth - kCountWidth - 2 * kRowGap);
    }

private:
    ModelRowsModel* m_model;
};

// A card's background: the family's colour at 0.11 in a rounded rectangle.
// Painted in bands: the rounded ends under clips of a few rows, the rows
// between them, whole, as plain fills.
class Card final : public QFrame
{
public:
    Card(const QColor& colour, QWidget* parent) : QFrame(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        fill.setAlphaF(0.11f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const QRectF shape(rect());
        const double ratio = devicePixelRatioF();
        const int end = PaintBands::rows(ratio, height(), 12);
        if (end >= height() || 2 * kRadius + 2 >= height()) {
            p.drawRoundedRect(shape, kRadius, kRadius);
            return;
        }
        // An antialiased corner's rows hold several spans each. Each end is
        // a shorter rectangle's with the same corners: the same edges cross
        // its rows.
        const int tall = 2 * kRadius + 2;
        for (const int from : {0, height() - kRadius}) {
            const QRectF part(0, from == 0 ? 0 : height() - tall, width(), tall);
            for (int y = from; y < from + kRadius; y += end) {
                p.setClipRect(QRect(0, y, width(), std::min(end, from + kRadius - y)));
                p.drawRoundedRect(part, kRadius, kRadius);
            }
        }
        p.setClipping(false);
        const int band = PaintBands::rows(ratio, height(), 90);
        for (int y = kRadius; y < height() - kRadius; y += band)
            p.fillRect(QRect(0, y, width(), std::min(band, height() - kRadius - y)), fill);
    }

private:
    static constexpr int kRadius = 12;
    QColor m_colour;
};

// Whole marks of an axis from zero: a step of 1, 2 or 5 times a power of
// ten giving at most five intervals.
double niceStep(double top)
{
    if (top <= 0)
        return 1;
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return std::max(1.0, m * power);
    return std::max(1.0, 10 * power);
}

// A legend lays its whole chart out again when it is shown, and a scene
// shows every item it is given as it polishes it: a kept chart put back into
// the view would be laid out anew at the size it was laid out at. The sheet
// never hides a legend, so a legend's show events are dropped; a chart that
// is new, resized or changed is laid out for that.
class LegendShown final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Show; }
};

// The chart's view, painted in bands (its vertical grid lines are as tall as
// the plot). Each band is the scene rendered under its clip, so its pixels
// are the whole paint's. The view itself paints no item, so whatever changes
// in the scene repaints the whole view.
// Where the view paints straight into the window's image it keeps the pixels
// it left there, for the chart shown and for the one shown before it (the
// other span's): a paint of a chart laid out, placed and sized as at its last
// paint, over the same pixels, copies them back without drawing. The sheet
// tells the view of every change it makes to a chart's values or pens.
class ChartView final : public QChartView
{
public:
    ChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
    {
        connect(scene(), &QGraphicsScene::changed, viewport(), qOverload<>(&QWidget::update));
    }

    // The pixels kept of `chart` are stale: its values or pens changed.
    void forget(const QChart* chart)
    {
        std::erase_if(m_kept, [chart](const Kept& kept) { return !kept.chart || kept.chart == chart; });
    }

    // The grid's and the axes' lines are one pixel wide. At a pixel ratio of
    // 1 their pen is a cosmetic one: the same pixels, and the scene takes
    // their bounds from their ends rather than from the outline of their
    // stroke, which it works out for every item at every paint.
    // Says whether any pen changed.
    static bool fitPens(QChart* chart, double ratio)
    {
        const double width = std::abs(ratio - 1) < 1e-9 ? 0 : 1;
        bool changed = false;
        for (QAbstractAxis* axis : chart->axes()) {
            if (QPen pen = axis->gridLinePen(); pen.widthF() != width) {
                pen.setWidthF(width);
                axis->setGridLinePen(pen);
                changed = true;
            }
            if (QPen pen = axis->linePen(); pen.widthF() != width) {
                pen.setWidthF(width);
                axis->setLinePen(pen);
                changed = true;
            }
        }
        return changed;
    }

    // A chart set in a view that was shown before and is hidden now (a
    // kept one) gets the view's size when the view is shown again: the
    // view is then shown at the size it had, without a resize of its own.
    void replaceChart(QChart* chart)
    {
        setChart(chart);
        m_layOutAtShow = m_shown && !isVisible();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal && chart() && fitPens(chart(), devicePixelRatioF()))
            forget(chart());
        return QChartView::event(event);
    }
    void showEvent(QShowEvent* event) override
    {
        QChartView::showEvent(event);
        if (fitPens(chart(), devicePixelRatioF()))
            forget(chart());
        m_shown = true;
        if (std::exchange(m_layOutAtShow, false)) {
            QResizeEvent resize(size(), size());
            resizeEvent(&resize);
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        const WindowPixels target = chart() ? WindowPixels::of(viewport(), *event) : WindowPixels();
        const std::optional<Look> look = target ? lookOf(target) : std::nullopt;
        if (look) {
            const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                           [this](const Kept& k) { return k.chart && k.chart == chart(); });
            if (kept != m_kept.end() && kept->look == *look && target.putBack(kept->paint))
                return;
        }
        QImage under = look ? target.copy() : QImage();
        {
            QPainter painter(viewport());
            painter.setRenderHints(renderHints());
            const QRect all = event->rect();
            const int band = PaintBands::rows(devicePixelRatioF(), all.height(), 90);
            for (int y = all.top(); y <= all.bottom(); y += band) {
                const QRect part(all.left(), y, all.width(), std::min(band, all.bottom() + 1 - y));
                painter.save();
                painter.setClipRect(part);
                scene()->render(&painter, QRectF(part), mapToScene(part).boundingRect(), Qt::IgnoreAspectRatio);
                painter.restore();
            }
        }
        if (look) {
            forget(chart());
            // The chart shown before this one stays; any older one goes.
            if (m_kept.size() > 1)
                m_kept.erase(m_kept.begin());
            m_kept.push_back(Kept{chart(), *look, {std::move(under), target.copy()}});
        }
    }

private:
    // What a paint of the chart depends on beyond its values and pens: its
    // layout, where each of its items stands and shows, the view's mapping
    // and the window image's pixels.
    struct Look
    {
        QRectF geometry, plotArea, sceneRect;
        QTransform transform;
        std::vector<qreal> items;
        qreal ratio;
        QImage::Format format;
        int deviceWidth, deviceHeight;
        bool operator==(const Look&) const = default;
    };
    struct Kept
    {
        QPointer<QChart> chart;
        Look look;
        WindowPixels::Paint paint;
    };

    // None while a layout of the chart or of its legend is pending: what it
    // will move is not known yet.
    std::optional<Look> lookOf(const WindowPixels& target) const
    {
        QChart* shown = chart();
        const QGraphicsLayout* legend = shown->legend()->layout();
        if (!shown->layout() || !shown->layout()->isActivated() || (legend && !legend->isActivated()))
            return std::nullopt;
        Look look{shown->geometry(),   shown->plotArea(),        sceneRect(),    viewportTransform(), {},
                  devicePixelRatioF(), target.image()->format(), target.width(), target.height()};
        const auto place = [&look](const QGraphicsItem* item, const auto& self) -> void {
            for (const QGraphicsItem* child : item->childItems()) {
                const QRectF bounds = child->boundingRect();
                look.items.insert(look.items.end(), {qreal(child->type()), qreal(child->isVisible()), child->pos().x(),
                                                     child->pos().y(), bounds.x(), bounds.y(), bounds.width(),
                                                     bounds.height(), child->zValue(), child->opacity()});
                self(child, self);
            }
        };
        place(shown, place);
        return look;
    }

    bool m_shown = false;
    bool m_layOutAtShow = false;
    std::vector<Kept> m_kept;
};

// The sheet's scroll bar, painted in bands: the style fills its groove and
// draws its edges as tall as the bar, and sets clips of its own, which would
// not hold a band's. So where the bar paints straight into an image (the
// window's), whole and unobscured, each band is the bar painted into its own
// image over the same pixels, and nothing of the bar is drawn beyond it.
class ScrollBar final : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const double ratio = devicePixelRatioF();
        const int band = PaintBands::rows(ratio, height(), 45);
        const WindowPixels target = band < height() ? WindowPixels::of(this, *event) : WindowPixels();
        if (!target) {
            QScrollBar::paintEvent(event);
            return;
        }
        // What the style is asked to draw, and what lay under the bar: where
        // both are as at the last paint, the pixels that paint left are the
        // answer, copied back without drawing.
        QStyleOptionSlider option;
        initStyleOption(&option);
        const Look look{option.rect,
                        int(option.state),
                        int(option.subControls),
                        int(option.activeSubControls),
                        option.minimum,
                        option.maximum,
                        option.sliderPosition,
                        option.pageStep,
                        option.singleStep,
                        option.orientation,
                        option.upsideDown,
                        option.direction,
                        option.palette.cacheKey(),
                        style(),
                        ratio,
                        target.image()->format(),
                        target.width(),
                        target.height()};
        if (m_painted && m_painted->look == look && target.putBack(m_painted->paint))
            return;
        QImage under = target.copy();
        QImage* image = target.image();
        const QPoint origin = target.origin();
        const int bytes = image->depth() / 8;
        const int rowsOfBand = int(std::lround(band * ratio));
        for (int y = 0; y < height(); y += band) {
            const int top = origin.y() + int(std::lround(y * ratio));
            const int rows = std::min(rowsOfBand, origin.y() + int(std::lround(height() * ratio)) - top);
            QImage part(const_cast<uchar*>(image->constScanLine(top)) + origin.x() * bytes, target.width(), rows,
                        image->bytesPerLine(), image->format());
            part.setDevicePixelRatio(ratio);
            m_band = &part;
            m_bandOffset = QPoint(0, y);
            QScrollBar::paintEvent(event);
            m_band = nullptr;
        }
        m_painted = Painted{look, {std::move(under), target.copy()}};
    }
    QPaintDevice* redirected(QPoint* offset) const override
    {
        if (!m_band)
            return QScrollBar::redirected(offset);
        *offset = m_bandOffset;
        return m_band;
    }

private:
    struct Look
    {
        QRect rect;
        int state, subControls, activeSubControls;
        int minimum, maximum, position, pageStep, singleStep;
        Qt::Orientation orientation;
        bool upsideDown;
        Qt::LayoutDirection direction;
        qint64 palette;
        const QStyle* style;
        qreal ratio;
        QImage::Format format;
        int deviceWidth, deviceHeight;
        bool operator==(const Look&) const = default;
    };
    struct Painted
    {
        Look look;
        WindowPixels::Paint paint;
    };

    QImage* m_band = nullptr;
    QPoint m_bandOffset;
    std::optional<Painted> m_painted;
};

} // namespace

// The scrolling part of the sheet closed last, kept for the next one over
// the same store: made, polished and laid out at the sheet's fixed size,
// its chart laid out at the view's. Only a sheet of the same palette takes
// it (its cards, bars and chart took their colours from it), and only while
// the chart's texts are in the caption font still; whatever the next sheet
// shows is set in it, and its cards are made again where their rate-limit
// rows differ.
class UsageContentStash final : public QObject
{
public:
    using QObject::QObject;
    using Content = UsageDashboard::Content;

    static std::optional<Content> take(UsageStore& usage, const QPalette& palette)
    {
        UsageContentStash* stash = of(usage);
        if (!stash || !stash->m_scroll || stash->m_palette != palette
            || stash->m_content.chartView->chart()->axes().constFirst()->labelsFont() != TypeScale::caption2())
            return std::nullopt;
        stash->m_scroll.release();
        return stash->m_content;
    }
    static bool holds(UsageStore& usage)
    {
        UsageContentStash* stash = of(usage);
        return stash && stash->m_scroll;
    }
    static void keep(UsageStore& usage, const Content& content, const QPalette& palette)
    {
        UsageContentStash* stash = of(usage);
        if (!stash) {
            stash = new UsageContentStash(&usage);
            stash->setObjectName(kName);
        }
        content.scroll->setParent(nullptr);
        stash->m_scroll.reset(content.scroll);
        stash->m_content = content;
        stash->m_palette = palette;
    }

private:
    static constexpr QLatin1StringView kName{"usage-content-stash"};
    static UsageContentStash* of(UsageStore& usage)
    {
        return dynamic_cast<UsageContentStash*>(usage.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }

    std::unique_ptr<QScrollArea> m_scroll;
    Content m_content;
    QPalette m_palette;
};

UsageDashboard::UsageDashboard(UsageStore& usage, ModelName modelName, QWidget* parent)
    : QDialog(parent), m_usage(usage), m_modelName(std::move(modelName))
{
    setWindowTitle(tr_("Uso de IA"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(660, 700);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);

    // Header: title, the period picker, the forced refresh.
    auto* header = new QHBoxLayout;
    auto* title = plain(tr_("Uso de IA"), Theme::systemFont(20, QFont::Bold), this);
    header->addWidget(title);
    header->addStretch(1);
    m_periods = new QButtonGroup(this);
    m_periods->setExclusive(true);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    const std::pair<const char*, int> periods[] = {{"Hoy", 1}, {"7 días", 7}, {"30 días", 30}};
    for (const auto& [label, n] : periods) {
        auto* segment = new QPushButton(tr_(label), this);
        segment->setCheckable(true);
        segment->setAccessibleName(tr_("Periodo: %1").arg(tr_(label)));
        segments->addWidget(segment);
        m_periods->addButton(segment, n);
    }
    m_periods->button(m_days)->setChecked(true);
    connect(m_periods, &QButtonGroup::idClicked, this, &UsageDashboard::setDays);
    paintPeriods();
    header->addLayout(segments);
    auto* refresh = new QToolButton(this);
    refresh->setIcon(Symbols::icon(u"arrow.clockwise"_s));
    refresh->setToolTip(tr_("Actualizar"));
    refresh->setAccessibleName(tr_("Actualizar"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { m_usage.refresh(true); });
    m_refresh = refresh;
    header->addWidget(refresh);
    stack->addLayout(header);

    // The scrolling content: cards, chart, model rows; or the one the sheet
    // closed last left, laid out at this very size, set below to the
    // period's values (the same ones, most often: nothing to lay out).
    if (std::optional<Content> kept = UsageContentStash::take(m_usage, palette())) {
        m_parts = *kept;
        m_chart = m_parts.chartView->chart();
        m_parts.scroll->setParent(this);
        m_parts.scroll->verticalScrollBar()->setValue(0);
        fillChart();
    } else {
        makeContent();
    }
    stack->addWidget(m_parts.scroll, 1);

    stack->addWidget(
        caption(tr_("Se calcula con los archivos que Claude Code y Codex guardan en este equipo. No incluye "
                    "lo que uses en la web o en otros equipos, y no es una factura. El porcentaje del plan "
                    "es el último que informó cada herramienta; el de Claude se actualiza al usarlo en una "
                    "terminal de la app."),
                this));

    auto* footer = new QHBoxLayout;
    m_updated = caption(QString(), this);
    m_updated->setWordWrap(false);
    m_updated->setObjectName(u"updated"_s);
    footer->addWidget(m_updated);
    footer->addStretch(1);
    auto* close = new QPushButton(tr_("Cerrar"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too
    footer->addWidget(close);
    stack->addLayout(footer);

    connect(&m_usage, &UsageStore::snapshotChanged, this, [this] { rebuild(); });
    rebuild(false);
}

UsageDashboard::~UsageDashboard()
{
    delete m_spare;
    // The scrolling part is left for the next sheet over this store.
    UsageContentStash::keep(m_usage, m_parts, palette());
}

void UsageDashboard::makeContent()
{
    auto* scroll = new QScrollArea(this);
    m_parts.scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBar(new ScrollBar(Qt::Vertical, scroll));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the content is laid out once at its final width
    // rather than again when the bar turns out to be needed.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_parts.widget = new QWidget(scroll);
    m_parts.layout = new QVBoxLayout(m_parts.widget);
    m_parts.layout->setContentsMargins(0, 0, 0, 0);
    m_parts.layout->setSpacing(16);
    scroll->setWidget(m_parts.widget);

    m_parts.cards = new QWidget(m_parts.widget);
    new QHBoxLayout(m_parts.cards);
    m_parts.cards->layout()->setContentsMargins(0, 0, 0, 0);
    m_parts.cards->layout()->setSpacing(12);
    m_parts.layout->addWidget(m_parts.cards);
    m_parts.layout->addWidget(plain(tr_("Tokens nuevos por día"), TypeScale::headline(), m_parts.widget));
    // The chart is made once here, filled before the view shows it.
    buildChart();
    m_parts.chartView = new ChartView(m_chart, m_parts.widget);
    // Bars and grid lines are axis-aligned: no antialiasing needed.
    m_parts.chartView->setRenderHint(QPainter::Antialiasing, false);
    // Whatever changes in the chart paints all of it (the view's scene
    // repaints it whole too): the scene's own regions miss where labels
    // of other widths stood.
    m_parts.chartView->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_parts.chartView->setFixedHeight(180);
    m_parts.chartView->setAccessibleName(tr_("Tokens nuevos por día"));
    m_parts.layout->addWidget(m_parts.chartView);
    m_parts.layout->addWidget(plain(tr_("Por modelo"), TypeScale::headline(), m_parts.widget));
    m_parts.modelRows = new QWidget(m_parts.widget);
    auto* rows = new QVBoxLayout(m_parts.modelRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    for (Family family : {Family::claude, Family::openai}) {
        const QString name = family == Family::claude ? u"Claude"_s : u"ChatGPT"_s;
        auto* list = new ModelList(familyColour(family), m_parts.modelRows);
        list->setObjectName(u"models-"_s + familyKey(family));
        list->setAccessibleName(tr_("%1 por modelo").arg(name));
        m_parts.models[int(family)] = list;
        rows->addWidget(list);
        QLabel*& none = m_parts.none[int(family)];
        none = caption(tr_("%1: sin uso en este periodo").arg(name), m_parts.modelRows);
        none->setVisible(false);
        rows->addWidget(none);
    }
    m_parts.layout->addWidget(m_parts.modelRows);
    m_parts.layout->addStretch(1);
}

void UsageDashboard::prepare(UsageStore& usage, ModelName modelName, QWidget* window)
{
    if (UsageContentStash::holds(usage))
        return;
    UsageDashboard sheet(usage, std::move(modelName), window);
    // Rendering one pixel of a hidden widget lays out its whole tree first
    // and sends every pending resize, the chart view's among them, which
    // lays the chart out at the view's size; no window is made or shown.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    sheet.render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
}

QAbstractItemView* UsageDashboard::modelList(Family family) const
{
    return m_parts.models[int(family)];
}

QAbstractButton* UsageDashboard::periodButton(int days) const
{
    return m_periods->button(days);
}

void UsageDashboard::setDays(int days)
{
    if (!m_periods->button(days) || days == m_days)
        return;
    // "Hoy" and "7 días" share the week's chart: only cards and rows change.
    const bool chart = chartDays(days) != chartDays(m_days);
    m_days = days;
    m_periods->button(days)->setChecked(true);
    paintPeriods();
    if (chart) {
        if (m_spare) {
            std::swap(m_chart, m_spare);
            auto* view = static_cast<ChartView*>(m_parts.chartView);
            if (ChartView::fitPens(m_chart, devicePixelRatioF()))
                view->forget(m_chart);
            view->replaceChart(m_chart);
        } else {
            buildChart(true);
        }
    }
    // A chart swapped in is filled too: its days may have moved on since
    // (past midnight).
    showPeriod(chart);
}

void UsageDashboard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_usage.refresh(false);
}

void UsageDashboard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The chart's texts and the limit bars take their colours from the
    // palette when they are made.
    if (event->type() == QEvent::PaletteChange && m_updated) {
        paintPeriods();
        m_parts.cardsKey.clear();
        rebuild();
    }
}

void UsageDashboard::paintPeriods()
{
    // The chosen period is filled with the highlight colour.
    for (QAbstractButton* b : m_periods->buttons()) {
        QPalette p = palette();
        if (b->isChecked()) {
            p.setColor(QPalette::Button, p.color(QPalette::Highlight));
            p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
        }
        b->setPalette(p);
    }
}

void UsageDashboard::rebuild(bool chart)
{
    setUpdatesEnabled(false);
    // The cards' structure follows the snapshot's limits: they are made
    // again where their rows would show other texts or tints.
    const UsageSnapshot& snapshot = m_usage.snapshot();
    QString key;
    for (const QList<UsageLimit>* limits : {&snapshot.claudeLimits, &snapshot.codexLimits}) {
        for (const UsageLimit& limit : *limits)
            key += windowName(limit.windowMinutes) + u'\t' + UsagePills::percentText(limit.usedPercent) + u'\t'
                   + UsagePills::stateColour(limit) + u'\t'
                   + (limit.resetsAt ? UsagePills::resetText(*limit.resetsAt) : QString()) + u'\n';
        key += u'\f';
    }
    if (key != m_parts.cardsKey || m_parts.cards->layout()->isEmpty()) {
        m_parts.cardsKey = key;
        QLayout* cards = m_parts.cards->layout();
        while (QLayoutItem* item = cards->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        cards->addWidget(summary(Family::claude));
        cards->addWidget(summary(Family::openai));
    }
    // A new chart: its texts take the palette's colours when made.
    if (chart)
        buildChart();
    showPeriod(false);

    const UsageSnapshot& s = m_usage.snapshot();
    m_updated->setText(
        s.updated
            ? tr_("Actualizado: %1").arg(QLocale().toString(s.updated->toLocalTime().time(), QLocale::ShortFormat))
            : QString());
    setUpdatesEnabled(true);
}

void UsageDashboard::showPeriod(bool chart)
{
    // Each widget whose value changes asks for its own repaint: the rest of
    // the sheet (the chart when its days stay) is not painted again.
    fillCard(Family::claude);
    fillCard(Family::openai);
    models(Family::claude);
    models(Family::openai);
    // The lists' new heights are laid out at once, not a turn of the event
    // loop later, so the first paint shows the rows where they belong.
    m_parts.modelRows->layout()->activate();
    m_parts.layout->activate();
    if (chart)
        fillChart();
}

QWidget* UsageDashboard::summary(Family family)
{
    const UsageSnapshot& s = m_usage.snapshot();
    CardValues& values = m_parts.cardValues[int(family)];
    const QString key = familyKey(family);
    auto* card = new Card(familyColour(family), m_parts.cards);
    card->setObjectName(u"card-"_s + key);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(6);

    auto* title = plain(family == Family::claude ? u"Claude"_s : u"ChatGPT · Codex"_s, TypeScale::headline(), card);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, familyColour(family));
    title->setPalette(titlePalette);
    stack->addWidget(title);
    values.total = plain(QString(), Theme::systemFont(34, QFont::Bold), card);
    values.total->setObjectName(u"tokens"_s);
    stack->addWidget(values.total);
    values.replies = caption(QString(), card);
    values.replies->setObjectName(u"replies"_s);
    stack->addWidget(values.replies);
    stack->addWidget(divider(card));

    const auto line = [&](const QString& label) {
        auto* row = new QHBoxLayout;
        row->addWidget(plain(label, TypeScale::callout(), card));
        row->addStretch(1);
        auto* value = plain(QString(), TypeScale::callout(QFont::Bold), card);
        row->addWidget(value);
        stack->addLayout(row);
        return value;
    };
    values.input = line(tr_("Entrada nueva"));
    values.cached = line(tr_("Releído de caché"));
    values.output = line(tr_("Respuestas generadas"));

    const QList<UsageLimit>& limits = family == Family::claude ? s.claudeLimits : s.codexLimits;
    for (const UsageLimit& limit : limits) {
        stack->addWidget(divider(card));
        auto* row = new QHBoxLayout;
        row->addWidget(plain(windowName(limit.windowMinutes), TypeScale::callout(), card));
        row->addStretch(1);
        auto* percent = plain(UsagePills::percentText(limit.usedPercent), TypeScale::callout(QFont::Bold), card);
        percent->setObjectName(u"percent-%1"_s.arg(limit.windowMinutes));
        row->addWidget(percent);
        stack->addLayout(row);
        auto* bar = new QProgressBar(card);
        bar->setObjectName(u"limit-%1"_s.arg(limit.windowMinutes));
        bar->setRange(0, 100);
        bar->setValue(int(std::lround(std::min(limit.usedPercent, 100.0))));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        const QString tint = UsagePills::stateColour(limit);
        bar->setProperty("tint", tint);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Highlight, SystemColours::named(tint, palette()));
        bar->setPalette(barPalette);
        bar->setAccessibleName(windowName(limit.windowMinutes) + u": "_s + UsagePills::percentText(limit.usedPercent));
        stack->addWidget(bar);
        if (limit.resetsAt)
            stack->addWidget(caption(UsagePills::resetText(*limit.resetsAt), card));
    }
    stack->addStretch(1);
    return card;
}

void UsageDashboard::fillCard(Family family)
{
    const UsageTotals t = m_usage.snapshot().totals(family, m_days, QDateTime::currentDateTime());
    const CardValues& values = m_parts.cardValues[int(family)];
    values.total->setText(formatTokens(newTokens(t)));
    values.replies->setText(tr_("tokens nuevos en %1 respuestas").arg(t.replies));
    values.input->setText(formatTokens(t.input));
    values.cached->setText(formatTokens(t.cached));
    values.output->setText(formatTokens(t.output));
}

void UsageDashboard::models(Family family)
{
    const QList<UsageSnapshot::ModelTotals> totals =
        m_usage.snapshot().byModel(family, m_days, QDateTime::currentDateTime());
    QLabel* none = m_parts.none[int(family)];
    // Only shown ones carry a name, so a look-up finds what is on screen.
    none->setObjectName(totals.isEmpty() ? u"none-"_s + familyKey(family) : QString());
    none->setVisible(totals.isEmpty());

    double largest = 1;
    for (const UsageSnapshot::ModelTotals& row : totals)
        largest = std::max(largest, double(newTokens(row.totals)));
    const Source tool = family == Family::claude ? Source::claude : Source::codex;
    QList<ModelRowsModel::Row> rows;
    rows.reserve(totals.size());
    for (const UsageSnapshot::ModelTotals& row : totals)
        // Model ids come from the logs: plain text, one line.
        rows.append({m_modelName(row.model, tool), formatTokens(newTokens(row.totals)),
                     double(newTokens(row.totals)) / largest});
    auto* list = static_cast<ModelList*>(m_parts.models[int(family)]);
    list->setRows(std::move(rows));
    list->setVisible(!totals.isEmpty());
}

void UsageDashboard::buildChart(bool keepShown)
{
    // A fresh chart, filled before it goes into the view: emptying and
    // refilling the one on screen lays it out again at every step.
    QChart* old = m_chart;
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->installEventFilter(new LegendShown(m_chart));
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));

    auto* claude = new QBarSet(u"Claude"_s);
    auto* openai = new QBarSet(u"ChatGPT"_s);
    claude->setColor(familyColour(Family::claude));
    openai->setColor(familyColour(Family::openai));
    claude->setBorderColor(Qt::transparent);
    openai->setBorderColor(Qt::transparent);
    auto* series = new QBarSeries;
    series->append(claude);
    series->append(openai);
    m_chart->addSeries(series);

    // A mark at every step of days, its label centred in its interval.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    x->setGridLineVisible(true);
    x->setLabelsFont(TypeScale::caption2());
    m_chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    // From zero, whole marks labelled with formatTokens.
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setLabelsFont(TypeScale::caption2());
    m_chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    const QColor text = palette().color(QPalette::WindowText);
    for (QAbstractAxis* axis : m_chart->axes()) {
        axis->setLabelsColor(text);
        axis->setTruncateLabels(false);
        QColor grid = text;
        grid.setAlphaF(0.15f);
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    m_chart->legend()->setLabelColor(text);
    ChartView::fitPens(m_chart, devicePixelRatioF());
    fillChart();
    if (m_parts.chartView) {
        static_cast<ChartView*>(m_parts.chartView)->replaceChart(m_chart);
    }
    // A chart kept aside from before is stale now; the one just replaced is
    // kept aside instead where asked.
    delete std::exchange(m_spare, nullptr);
    if (keepShown)
        m_spare = old;
    else
        delete old;
}

void UsageDashboard::fillChart()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int n = chartDays(m_days);
    const int step = axisStep(m_days);
    const QDate first = UsageSnapshot::start(n, now).date();

    QList<qreal> claudeValues(n, 0);
    QList<qreal> openaiValues(n, 0);
    double top = 0;
    for (const UsageSnapshot::Day& day : m_usage.snapshot().byDay(n, now)) {
        const qint64 index = first.daysTo(day.day.date());
        if (index < 0 || index >= n)
            continue;
        const double value = double(newTokens(day.totals));
        (day.family == Family::claude ? claudeValues : openaiValues)[index] = value;
        top = std::max(top, value);
    }
    // A mark at every step of days, its label centred in its interval; on
    // the left whole marks from zero.
    QList<std::pair<QString, double>> days;
    const QLocale locale;
    for (int i = 0; i < n; i += step) {
        const QDate d = first.addDays(i);
        days.append({u"%1 %2"_s.arg(d.day()).arg(locale.monthName(d.month(), QLocale::ShortFormat)),
                     std::min<double>(i + step, n) - 0.5});
    }
    const double every = niceStep(top);
    const double ceiling = std::max(every, std::ceil(top / every) * every);
    QList<std::pair<QString, double>> marks = {{formatTokens(0), 0}};
    for (double v = every; v <= ceiling + every / 2; v += every)
        marks.append({formatTokens(qint64(v)), v});

    auto* series = static_cast<QBarSeries*>(m_chart->series().constFirst());
    const QList<QBarSet*> sets = series->barSets();
    auto* x = static_cast<QCategoryAxis*>(m_chart->axes(Qt::Horizontal).constFirst());
    auto* y = static_cast<QCategoryAxis*>(m_chart->axes(Qt::Vertical).constFirst());
    const auto holds = [](QCategoryAxis* axis, const QList<std::pair<QString, double>>& categories) {
        const QStringList labels = axis->categoriesLabels();
        if (labels.size() != categories.size())
            return false;
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels[i] != categories[i].first || axis->endValue(labels[i]) != categories[i].second)
                return false;
        return true;
    };
    const auto shows = [](const QBarSet* set, const QList<qreal>& values) {
        if (set->count() != values.size())
            return false;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (set->at(i) != values[i])
                return false;
        return true;
    };
    // What the chart shows already is not set again: any change lays it out
    // anew.
    if (shows(sets[0], claudeValues) && shows(sets[1], openaiValues) && holds(x, days) && holds(y, marks)
        && x->min() == -0.5 && x->max() == n - 0.5 && y->min() == 0 && y->max() == ceiling)
        return;

    // The same series and axes, their values replaced.
    if (m_parts.chartView)
        static_cast<ChartView*>(m_parts.chartView)->forget(m_chart);
    for (const auto& [set, values] : {std::pair{sets[0], &claudeValues}, std::pair{sets[1], &openaiValues}}) {
        if (set->count() > 0)
            set->remove(0, set->count());
        set->append(*values);
    }
    for (QCategoryAxis* axis : {x, y})
        for (const QString& label : axis->categoriesLabels())
            axis->remove(label);

    x->setMin(-0.5);
    for (const auto& [label, end] : days)
        x->append(label, end);
    x->setMax(n - 0.5);

    y->setStartValue(0);
    for (const auto& [label, end] : marks)
        y->append(label, end);
    y->setRange(0, ceiling);
}
