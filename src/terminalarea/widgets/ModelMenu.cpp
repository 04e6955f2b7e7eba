// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/ModelMenu.h"

#include <cmath>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "store/Store.h"
#include "terminalarea/ModelMenuLoader.h"
#include "ui/widgets/PaintBands.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "usage/UsageStore.h"

namespace {

constexpr int kSymbolSize = 12;
constexpr int kChevronSize = 8;
// The capsule and the focus ring are drawn in bands of at most this many
// device rows: at a chip's size the raster engine would hand their edges to
// its thread pool and wait for it, which on a busy machine costs more than
// the drawing.
constexpr int kBandRows = 6;

QPixmap tinted(const QString& name, int size, const QColor& colour, qreal ratio)
{
    QImage image = Symbols::icon(name).pixmap(QSize(size, size), ratio).toImage();
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), colour);
    tint.end();
    return QPixmap::fromImage(image);
}

} // namespace

ModelMenu::ModelMenu(Store& store, UsageStore& usage, const SessionInfo& session, bool compact, QWidget* parent)
    : QToolButton(parent), m_store(store), m_usage(usage), m_session(session), m_compact(compact)
{
    setObjectName(QStringLiteral("modelMenu"));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &ModelMenu::rebuildMenu);
    connect(&m_store, &Store::chosenModelChanged, this, [this] { refresh(); });
    connect(&m_store, &Store::toolsChanged, this, [this] { refresh(); });
    refresh(true);
}

ModelMenu::~ModelMenu() = default;

QString ModelMenu::menuTitle(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

void ModelMenu::showEvent(QShowEvent* event)
{
    QToolButton::showEvent(event);
    // A fresh appearance: nothing known of the model yet.
    delete m_loader;
    m_loader = new ModelMenuLoader(m_store, m_usage, m_session, {}, ModelMenuModel::kReloadMs, this);
    connect(m_loader, &ModelMenuLoader::usedChanged, this, [this] { refresh(); });
    refresh();
    m_loader->start();
}

void ModelMenu::hideEvent(QHideEvent* event)
{
    // A read already running still lands (and may drop a fulfilled
    // request); the next appearance makes a new loader.
    if (m_loader)
        m_loader->stop();
    QToolButton::hideEvent(event);
}

void ModelMenu::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        refresh(true);
}

void ModelMenu::refresh(bool always)
{
    ModelMenuModel::Chip chip =
        ModelMenuModel::chip(m_store, m_session, m_compact, m_loader ? m_loader->used() : std::nullopt);
    // A load that finds the model shown already changes nothing on screen.
    if (!always && chip == m_chip)
        return;
    m_chip = std::move(chip);
    setToolTip(m_chip.tooltip);
    setAccessibleName(m_chip.text);
    setAccessibleDescription(m_chip.tooltip);
    updateGeometry();
    update();
}

QFont ModelMenu::chipFont(bool semibold) const
{
    QFont f = font();
    // Caption 11, callout 12 (the system's sizes for those styles).
    f.setPointSizeF(m_compact ? 11 : 12);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    return f;
}

const ModelMenu::Measured& ModelMenu::measured() const
{
    // Layouts ask for the size again and again; the text is measured once
    // per text and font.
    const QFont f = chipFont(true);
    if (!m_measured.valid || m_measured.text != m_chip.text || !(m_measured.font == f)) {
        m_measured.valid = true;
        m_measured.text = m_chip.text;
        m_measured.font = f;
        m_measured.metrics = QFontMetrics(f);
        // Whole pixels up: the text's advance rounded down would leave it
        // short of room at the chip's own size and cut it to "…".
        m_measured.textWidth = int(std::ceil(QFontMetricsF(f).horizontalAdvance(m_chip.text)));
        m_measured.shown.clear();
        m_measured.room = -1;
    }
    return m_measured;
}

QSize ModelMenu::sizeHint() const
{
    const Measured& m = measured();
    const int spacing = int(m_chip.spacing);
    const int w = int(2 * m_chip.horizontalPadding) + kSymbolSize + spacing + m.textWidth + spacing + kChevronSize;
    const int h = int(2 * m_chip.verticalPadding) + std::max(m.metrics.height(), kSymbolSize);
    return {w, h};
}

void ModelMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor family = SystemColours::rgb(Badges::familyColor(m_chip.family));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QColor fill = family;
    fill.setAlphaF(float(m_chip.fillOpacity * (isDown() ? 1.2 : 1.0)));
    QColor outline = family;
    outline.setAlphaF(float(m_chip.outlineOpacity));
    // A band's pixels are those of the whole shape: only where the
    // device's rows are whole pixels of the chip's (a whole pixel ratio).
    const int band = PaintBands::rows(devicePixelRatioF(), height(), kBandRows);
    const auto inBands = [&](const auto& draw) { PaintBands::paint(p, rect(), band, draw); };
    inBands([&] {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        p.setPen(QPen(outline, m_chip.outlineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
    });

    // On the pane headers' dark bars the ink is white; in the session
    // header it is the window's text colour.
    const QColor ink = m_compact ? QColor(Qt::white) : SystemColours::primary(palette());
    const Measured& m = measured();
    const qreal ratio = devicePixelRatioF();
    if (!(m_tints.ink == ink) || m_tints.ratio != ratio || m_tints.symbolName != m_chip.symbol
        || m_tints.chevronName != m_chip.chevron) {
        m_tints.ink = ink;
        m_tints.ratio = ratio;
        m_tints.symbolName = m_chip.symbol;
        m_tints.chevronName = m_chip.chevron;
        m_tints.symbol = tinted(m_chip.symbol, kSymbolSize, ink, ratio);
        m_tints.chevron = tinted(m_chip.chevron, kChevronSize, ink, ratio);
    }
    double x = m_chip.horizontalPadding;
    const double mid = height() / 2.0;
    p.drawPixmap(QPointF(x, mid - kSymbolSize / 2.0), m_tints.symbol);
    x += kSymbolSize + m_chip.spacing;
    p.setFont(m.font);
    p.setPen(ink);
    // Squeezed below its size, the chip's text ends in "…" rather than
    // running under the chevron.
    const int room = std::max(int(width() - x - m_chip.spacing - kChevronSize - m_chip.horizontalPadding), 0);
    if (m.room != room) {
        m_measured.room = room;
        m_measured.shown = m.metrics.elidedText(m_chip.text, Qt::ElideRight, room);
        m_measured.shownWidth = m.metrics.horizontalAdvance(m_measured.shown);
    }
    p.drawText(QRectF(x, 0, m.shownWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               m.shown);
    x += m.shownWidth + m_chip.spacing;
    p.drawPixmap(QPointF(x, mid - kChevronSize / 2.0), m_tints.chevron);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        inBands([&] { p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1); });
    }
}

void ModelMenu::rebuildMenu()
{
    QMenu* m = menu();
    m->clear();
    const ModelMenuModel::Menu content =
        ModelMenuModel::menu(m_store, m_session, m_loader ? m_loader->used() : std::nullopt);
    const SessionInfo session = m_session;
    Store* store = &m_store;
    const auto add = [store, session](QMenu* into, const ModelMenuModel::Entry& entry) {
        into->addAction(menuTitle(entry.title), into,
                        [store, session, entry] { ModelMenuModel::choose(*store, session, entry); });
    };
    m->addSection(menuTitle(content.sectionTitle));
    for (const ModelMenuModel::Entry& e : content.main)
        add(m, e);
    if (!content.more.isEmpty()) {
        QMenu* more = m->addMenu(menuTitle(content.moreTitle));
        for (const ModelMenuModel::Entry& e : content.more)
            add(more, e);
    }
    m->addSeparator();
    if (content.handOverTitle) {
        m->addAction(menuTitle(*content.handOverTitle), m,
                     [store, session, content] { ModelMenuModel::handOver(*store, session, content); });
    }
}
