// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/ModelMenu.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "store/Store.h"
#include "terminalarea/ModelMenuLoader.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "usage/UsageStore.h"

namespace {

constexpr int kSymbolSize = 12;
constexpr int kChevronSize = 8;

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
    connect(&m_store, &Store::chosenModelChanged, this, &ModelMenu::refresh);
    connect(&m_store, &Store::toolsChanged, this, &ModelMenu::refresh);
    refresh();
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
    connect(m_loader, &ModelMenuLoader::usedChanged, this, &ModelMenu::refresh);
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
        refresh();
}

void ModelMenu::refresh()
{
    m_chip = ModelMenuModel::chip(m_store, m_session, m_compact, m_loader ? m_loader->used() : std::nullopt);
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

QSize ModelMenu::sizeHint() const
{
    const QFontMetrics fm(chipFont(true));
    const int spacing = int(m_chip.spacing);
    const int w = int(2 * m_chip.horizontalPadding) + kSymbolSize + spacing + fm.horizontalAdvance(m_chip.text)
                  + spacing + kChevronSize;
    const int h = int(2 * m_chip.verticalPadding) + std::max(fm.height(), kSymbolSize);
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
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    QColor outline = family;
    outline.setAlphaF(float(m_chip.outlineOpacity));
    p.setPen(QPen(outline, m_chip.outlineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, radius, radius);

    // On the pane headers' dark bars the ink is white; in the session
    // header it is the window's text colour.
    const QColor ink = m_compact ? QColor(Qt::white) : SystemColours::primary(palette());
    const QFont textFont = chipFont(true);
    const QFontMetrics fm(textFont);
    double x = m_chip.horizontalPadding;
    const double mid = height() / 2.0;
    p.drawPixmap(QPointF(x, mid - kSymbolSize / 2.0), tinted(m_chip.symbol, kSymbolSize, ink, devicePixelRatioF()));
    x += kSymbolSize + m_chip.spacing;
    p.setFont(textFont);
    p.setPen(ink);
    // Squeezed below its size, the chip's text ends in "…" rather than
    // running under the chevron.
    const int room = int(width() - x - m_chip.spacing - kChevronSize - m_chip.horizontalPadding);
    const QString shown = fm.elidedText(m_chip.text, Qt::ElideRight, std::max(room, 0));
    const int textWidth = fm.horizontalAdvance(shown);
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    x += textWidth + m_chip.spacing;
    p.drawPixmap(QPointF(x, mid - kChevronSize / 2.0), tinted(m_chip.chevron, kChevronSize, ink, devicePixelRatioF()));
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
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
