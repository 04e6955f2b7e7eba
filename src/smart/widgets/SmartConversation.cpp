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
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 12;           // the list's inner margin
constexpr int spacing = 14;          // between turns
constexpr int estimate = 180;        // the height held for a turn not built yet
constexpr int ahead = 400;           // built this far beyond the visible part
constexpr int kMostBuiltAtOnce = 24; // views built by one pass

} // namespace

SmartConversation::SmartConversation(QWidget* parent) : QScrollArea(parent), m_column(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so that the width of the turns never changes when a
    // session grows past one screen (each change lays every answer out again).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Conversación"));
    m_column->setAutoFillBackground(false);
    m_lines = new QVBoxLayout(m_column);
    m_lines->setContentsMargins(margin, margin, margin, margin);
    m_lines->setSpacing(spacing);
    m_lines->addStretch(1);
    setWidget(m_column);
    viewport()->setAutoFillBackground(false);
    // While the last turn is followed, every growth of the list keeps its
    // bottom in sight.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_follow)
            verticalScrollBar()->setValue(max);
    });

    m_empty = new QWidget(this);
    auto* lines = new QVBoxLayout(m_empty);
    lines->setAlignment(Qt::AlignCenter);
    lines->setSpacing(8);
    m_emptySymbol = new QLabel(m_empty);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    lines->addWidget(m_emptySymbol);
    auto* heading = new TintLabel(SmartViewRules::emptyTitle(), TypeScale::title2(), u"primary"_s, m_empty);
    heading->setAlignment(Qt::AlignCenter);
    lines->addWidget(heading);
    m_emptyText = new TintLabel(QString(), TypeScale::body(), u"secondary"_s, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFixedWidth(420);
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

void SmartConversation::removeFrom(qsizetype index)
{
    while (m_items.size() > index) {
        Item item = m_items.takeLast();
        delete item.view;
        delete item.stand;
    }
}

void SmartConversation::setSession(const SmartSession& session, bool running)
{
    const bool first = !m_shownOnce;
    m_shownOnce = true;
    const QString lastOutput = m_items.isEmpty() ? QString() : m_items.constLast().turn.output;
    m_session = session;
    m_running = running;

    // Turns are only ever added at the end; another id at a place means
    // other turns, which start afresh from there.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i >= session.turns.size() || m_items[i].turn.id != session.turns[i].id) {
            removeFrom(i);
            break;
        }
    }
    for (qsizetype i = 0; i < session.turns.size(); ++i) {
        const std::function<void()> retry = retryFor(i);
        const bool handed = bool(retry);
        if (i >= m_items.size()) {
            auto* stand = new QWidget(m_column);
            stand->setFixedHeight(estimate);
            m_lines->insertWidget(m_lines->count() - 1, stand);
            m_items.append(Item{session.turns[i], nullptr, stand, handed});
            continue;
        }
        Item& item = m_items[i];
        if (item.turn != session.turns[i] || handed != item.handed) {
            item.turn = session.turns[i];
            item.handed = handed;
            if (item.view)
                item.view->setTurn(item.turn, retry);
        }
    }

    m_emptySymbol->setPixmap(SmartLook::symbol(SmartViewRules::modeSymbol(session.mode),
                                               SmartLook::colour(SmartViewRules::modeColour(session.mode), this), 36,
                                               devicePixelRatioF()));
    m_emptyText->setText(SmartViewRules::emptyText(session.mode));
    m_empty->setVisible(m_items.isEmpty());
    m_empty->setGeometry(viewport()->geometry());

    const QString newLast = m_items.isEmpty() ? QString() : m_items.constLast().turn.output;
    if (!first && !m_items.isEmpty() && newLast != lastOutput)
        m_follow = true;
    scheduleBuild();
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
    m_lines->activate();
    QWidget* place = m_items[index].view ? static_cast<QWidget*>(m_items[index].view) : m_items[index].stand.data();
    if (place)
        verticalScrollBar()->setValue(place->y() - margin);
    buildVisible();
    m_lines->activate();
    return m_items[index].view;
}

void SmartConversation::scheduleBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_buildQueued = false;
        buildVisible();
        if (m_follow) {
            m_lines->activate();
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            // Views built or grown later in this turn of the event loop
            // still reach rangeChanged; then the list stops following.
            QTimer::singleShot(0, this, [this] { m_follow = false; });
        }
    });
}

void SmartConversation::buildVisible()
{
    // Views are built at the width they will have: not before the list is
    // shown and laid out.
    if (!isVisible())
        return;
    m_lines->activate();
    // Building a view changes the places below it (a stand-in holds far less
    // than most turns), so views are built one at a time, each round from
    // the places as they now are: while the last turn is followed from the
    // end, else from the top.
    for (int round = 0; round < kMostBuiltAtOnce; ++round) {
        const int top = verticalScrollBar()->value() - ahead;
        const int bottom = verticalScrollBar()->value() + viewport()->height() + ahead;
        const auto wanted = [&](qsizetype i) {
            const Item& item = m_items[i];
            if (item.view || !item.stand)
                return false;
            const QRect r = item.stand->geometry();
            return (r.bottom() >= top && r.top() <= bottom) || (m_follow && i == m_items.size() - 1);
        };
        qsizetype pick = -1;
        if (m_follow) {
            for (qsizetype i = m_items.size() - 1; i >= 0 && pick < 0; --i)
                if (wanted(i))
                    pick = i;
        } else {
            for (qsizetype i = 0; i < m_items.size() && pick < 0; ++i)
                if (wanted(i))
                    pick = i;
        }
        if (pick < 0)
            break;
        Item& item = m_items[pick];
        const std::function<void()> retry = retryFor(pick);
        auto* view = new TurnView(item.turn, retry, m_column);
        item.handed = bool(retry);
        m_lines->replaceWidget(item.stand, view);
        delete item.stand;
        view->show();
        item.view = view;
        m_lines->activate();
        if (m_follow)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void SmartConversation::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_empty->setGeometry(viewport()->geometry());
    scheduleBuild();
}

void SmartConversation::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    scheduleBuild();
}

void SmartConversation::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (dy != 0)
        scheduleBuild();
}
