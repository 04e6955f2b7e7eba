// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/SmartConversation.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "smart/SmartViewRules.h"
#include "smart/widgets/SmartLook.h"
#include "smart/widgets/TurnView.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 12;    // the list's inner margin
constexpr int spacing = 14;   // between turns
constexpr int estimate = 180; // a turn not built yet
constexpr int ahead = 400;    // built this far beyond the visible part

} // namespace

SmartConversation::SmartConversation(QWidget* parent) : QScrollArea(parent), m_column(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Conversación"));
    m_column->setAutoFillBackground(false);
    setWidget(m_column);
    viewport()->setAutoFillBackground(false);

    m_empty = new QWidget(this);
    auto* lines = new QVBoxLayout(m_empty);
    lines->setAlignment(Qt::AlignCenter);
    lines->setSpacing(8);
    m_emptySymbol = new QLabel(m_empty);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    lines->addWidget(m_emptySymbol);
    QFont title = SmartLook::title2();
    auto* heading = new TintLabel(SmartViewRules::emptyTitle(), title, u"primary"_s, m_empty);
    heading->setAlignment(Qt::AlignCenter);
    lines->addWidget(heading);
    m_emptyText = new TintLabel(QString(), SmartLook::body(), u"secondary"_s, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setMaximumWidth(420);
    lines->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_empty->hide();
}

SmartConversation::~SmartConversation() = default;

std::function<void()> SmartConversation::retryFor(qsizetype index) const
{
    if (!SmartViewRules::retryHandedTo(m_session, index, m_running))
        return {};
    return m_retry;
}

void SmartConversation::setSession(const SmartSession& session, bool running)
{
    const bool first = !m_shownOnce;
    m_shownOnce = true;
    const QString lastOutput = m_items.isEmpty() ? QString() : m_items.constLast().turn.output;
    const bool hadTurns = !m_items.isEmpty();
    m_session = session;
    m_running = running;

    // Turns are only ever added at the end; a different id at a place
    // means another session's turns, which start afresh.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i >= session.turns.size() || m_items[i].turn.id != session.turns[i].id) {
            while (m_items.size() > i)
                delete m_items.takeLast().view;
            break;
        }
    }
    for (qsizetype i = 0; i < session.turns.size(); ++i) {
        if (i >= m_items.size()) {
            m_items.append(Item{session.turns[i], nullptr, estimate, false, bool(retryFor(i))});
            continue;
        }
        Item& item = m_items[i];
        const std::function<void()> retry = retryFor(i);
        const bool handed = bool(retry);
        if (item.turn != session.turns[i] || handed != item.handed) {
            item.turn = session.turns[i];
            item.handed = handed;
            if (item.view)
                item.view->setTurn(item.turn, retry);
        }
    }

    const QString mode = SmartViewRules::modeSymbol(session.mode);
    m_emptySymbol->setPixmap(Symbols::icon(mode).pixmap(QSize(36, 36), devicePixelRatioF()));
    m_emptyText->setText(SmartViewRules::emptyText(session.mode));
    m_empty->setVisible(m_items.isEmpty());
    m_empty->setGeometry(viewport()->geometry());

    const QString newLast = m_items.isEmpty() ? QString() : m_items.constLast().turn.output;
    if (!first && !m_items.isEmpty() && (newLast != lastOutput || (!hadTurns && !newLast.isEmpty())))
        m_follow = true;
    scheduleRelayout();
}

TurnView* SmartConversation::viewAt(qsizetype index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index].view;
}

int SmartConversation::builtCount() const
{
    int n = 0;
    for (const Item& item : m_items)
        n += item.view ? 1 : 0;
    return n;
}

TurnView* SmartConversation::showTurn(qsizetype index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    relayout();
    int y = margin;
    for (qsizetype i = 0; i < index; ++i)
        y += m_items[i].height + spacing;
    verticalScrollBar()->setValue(y);
    relayout();
    return m_items[index].view;
}

void SmartConversation::scheduleRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        relayout();
    });
}

void SmartConversation::relayout()
{
    const int width = viewport()->width();
    const int inner = std::max(100, width - 2 * margin);
    if (width != m_width) {
        m_width = width;
        for (Item& item : m_items)
            item.measured = false;
    }
    // Building a turn changes the heights below it; a few rounds settle.
    for (int round = 0; round < 4; ++round) {
        buildVisible();
        bool changed = false;
        for (Item& item : m_items) {
            if (!item.view || item.measured)
                continue;
            // The layout's own minimum holds parts without a height for
            // width (code blocks); the larger of the two fits everything.
            const int hfw = item.view->hasHeightForWidth() ? item.view->heightForWidth(inner) : 0;
            const int h = std::max({hfw, item.view->minimumSizeHint().height(), 1});
            if (h != item.height)
                changed = true;
            item.height = std::max(1, h);
            item.measured = true;
        }
        int y = margin;
        for (Item& item : m_items) {
            if (item.view)
                item.view->setGeometry(margin, y, inner, item.height);
            y += item.height + spacing;
        }
        const int total = m_items.isEmpty() ? 0 : y - spacing + margin;
        m_column->resize(width, total);
        if (m_follow && !m_items.isEmpty()) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            changed = true;
            m_follow = false;
        }
        if (!changed)
            break;
    }
    m_empty->setGeometry(viewport()->geometry());
}

void SmartConversation::buildVisible()
{
    const int top = verticalScrollBar()->value() - ahead;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + ahead;
    const int inner = std::max(100, viewport()->width() - 2 * margin);
    int y = margin;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        const bool near = y + item.height >= top && y <= bottom;
        const bool last = m_follow && i == m_items.size() - 1;
        if ((near || last) && !item.view) {
            const std::function<void()> retry = retryFor(i);
            auto* view = new TurnView(item.turn, retry, m_column);
            item.handed = bool(retry);
            view->installEventFilter(this);
            view->resize(inner, item.height);
            view->show();
            item.view = view;
            item.measured = false;
        }
        y += item.height + spacing;
    }
}

bool SmartConversation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        for (Item& item : m_items)
            if (item.view == watched)
                item.measured = false;
        scheduleRelayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void SmartConversation::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void SmartConversation::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (dy != 0)
        scheduleRelayout();
}
