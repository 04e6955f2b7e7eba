// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/TurnView.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "message/widgets/MessageText.h"
#include "smart/SmartViewRules.h"
#include "smart/widgets/EngineLabel.h"
#include "smart/widgets/SmartLook.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// How often a streamed answer may be drawn again.
constexpr int redrawEveryMs = 50;
// How much text of a streamed answer one draw lays out (the last piece and
// about one more); text that came faster is drawn in the next turns of the
// event loop, so that the window keeps answering however fast the answer
// grows.
constexpr qsizetype mostLaidOutPerDraw = 6144;

// The request card: a rounded rectangle tinted with the accent colour.
class RequestCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, c);
    }
};

// One action line, cut with an ellipsis when longer than the width.
class ElidedLine final : public QWidget
{
public:
    ElidedLine(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        QFont f(Theme::monospacedFamily());
        f.setPointSizeF(TypeScale::caption2().pointSizeF());
        setFont(f);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(text);
        setToolTip(QString());
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(SystemColours::secondary(palette()));
        // One line: line breaks of the action read as spaces.
        QString line = m_text;
        line.replace(u'\n', u' ');
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(line, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// The answer's pieces one under the other, each exactly as tall as its text
// at the width: unlike a box layout, a holder that is still shorter than its
// pieces (its own holders have not taken the new height in yet) never
// squeezes them, so a growing answer resizes its last piece only, not every
// piece twice per step.
class PieceStack final : public QLayout
{
public:
    explicit PieceStack(QWidget* parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(8);
    }
    ~PieceStack() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem* item) override
    {
        m_items.append(item);
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem* item = m_items.takeAt(index);
        invalidate();
        return item;
    }

    Qt::Orientations expandingDirections() const override
    {
        Qt::Orientations directions;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                directions |= item->expandingDirections();
        return directions;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (width != m_hfwWidth) {
            m_hfwWidth = width;
            m_hfwHeight = stackedHeight(width);
        }
        return m_hfwHeight;
    }
    // As wide as the widest piece asks and as tall as the pieces at the
    // width they have (or else at that one). The least height is left to
    // the height for the width: the pieces' own least sizes may still be
    // those of an earlier width.
    QSize sizeHint() const override
    {
        int width = 0;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                width = std::max(width, item->sizeHint().width());
        const QWidget* holder = parentWidget();
        const int shown = holder && holder->testAttribute(Qt::WA_Resized) ? holder->width() : width;
        return {width, heightForWidth(shown)};
    }
    QSize minimumSize() const override
    {
        int width = 0;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                width = std::max(width, item->minimumSize().width());
        return {width, 0};
    }
    void invalidate() override
    {
        m_hfwWidth = -1;
        QLayout::invalidate();
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        int y = rect.top();
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const int height = heightOf(item, rect.width());
            item->setGeometry(QRect(rect.left(), y, rect.width(), height));
            y += height + spacing();
        }
    }

private:
    static int heightOf(QLayoutItem* item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    // The pieces' heights at `width` one under the other with the spacing
    // between.
    int stackedHeight(int width) const
    {
        int total = 0;
        int shown = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            total += heightOf(item, width);
            ++shown;
        }
        return total + std::max(0, shown - 1) * spacing();
    }
    QList<QLayoutItem*> m_items;
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};

} // namespace

TurnView::TurnView(const SmartTurn& turn, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), m_turn(turn), m_onRetry(std::move(onRetry)), m_redraw(new QTimer(this))
{
    m_redraw->setSingleShot(true);
    connect(m_redraw, &QTimer::timeout, this, &TurnView::applyOutput);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // ---- request card ----
    auto* card = new RequestCard(this);
    auto* cardLines = new QVBoxLayout(card);
    cardLines->setContentsMargins(10, 10, 10, 10);
    cardLines->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    QFont bold = TypeScale::caption2();
    bold.setBold(true);
    head->addWidget(new TintLabel(tr_("Tú"), bold, u"accent"_s, card));
    m_route = new Capsule(card);
    head->addWidget(m_route);
    m_reason = new TintLabel(QString(), TypeScale::caption3(), u"secondary"_s, card);
    head->addWidget(m_reason);
    head->addStretch(1);
    m_time = new TintLabel(QString(), TypeScale::caption3(), u"secondary"_s, card);
    head->addWidget(m_time);
    cardLines->addLayout(head);
    m_prompt = new QLabel(card);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_prompt->setFont(TypeScale::body());
    m_prompt->setAccessibleName(tr_("Petición"));
    cardLines->addWidget(m_prompt);
    column->addWidget(card);

    // ---- answer block ----
    auto* answer = new QWidget(this);
    auto* answerLines = new QVBoxLayout(answer);
    answerLines->setContentsMargins(10, 0, 10, 0);
    answerLines->setSpacing(4);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(6);
    m_engine = new EngineLabel(turn.engine, answer);
    marks->addWidget(m_engine);
    m_context = new TintLabel(tr_("recibió el contexto de la otra IA"), TypeScale::caption3(), u"secondary"_s, answer);
    m_context->setSymbol(u"arrow.right.doc.on.clipboard"_s, 11);
    marks->addWidget(m_context);
    marks->addStretch(1);
    m_cost = new TintLabel(QString(), TypeScale::caption3(), u"secondary"_s, answer);
    marks->addWidget(m_cost);
    m_tokens = new TintLabel(QString(), TypeScale::caption3(), u"secondary"_s, answer);
    marks->addWidget(m_tokens);
    answerLines->addLayout(marks);

    m_actions = new QToolButton(answer);
    m_actions->setCheckable(true);
    m_actions->setAutoRaise(true);
    m_actions->setArrowType(Qt::RightArrow);
    m_actions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_actions->setFont(TypeScale::caption2());
    m_actions->setFocusPolicy(Qt::StrongFocus);
    answerLines->addWidget(m_actions, 0, Qt::AlignLeft);
    m_actionList = new QWidget(answer);
    m_actionLines = new QVBoxLayout(m_actionList);
    m_actionLines->setContentsMargins(16, 0, 0, 0);
    m_actionLines->setSpacing(2);
    m_actionList->hide();
    answerLines->addWidget(m_actionList);
    connect(m_actions, &QToolButton::toggled, this, [this](bool open) {
        m_actions->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_actionList->setVisible(open);
    });

    m_answer = new QWidget(answer);
    m_answerLines = new PieceStack(m_answer);
    answerLines->addWidget(m_answer);

    m_working = new QWidget(answer);
    auto* workingLine = new QHBoxLayout(m_working);
    workingLine->setContentsMargins(0, 0, 0, 0);
    workingLine->setSpacing(6);
    auto* spinner = new QProgressBar(m_working);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 6);
    spinner->setAccessibleName(tr_("Trabajando…"));
    workingLine->addWidget(spinner);
    workingLine->addWidget(new TintLabel(tr_("Trabajando…"), TypeScale::caption2(), u"secondary"_s, m_working));
    workingLine->addStretch(1);
    answerLines->addWidget(m_working);

    m_retry = new QPushButton(Symbols::icon(u"arrow.clockwise"_s), tr_("Repetir con el modelo potente"), answer);
    m_retry->setToolTip(
        tr_("Si esta respuesta no te convence, vuelve a pedirla con el modelo de las tareas complejas"));
    m_retry->setAccessibleName(tr_("Repetir con el modelo potente"));
    m_retry->setFont(TypeScale::caption2());
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    answerLines->addWidget(m_retry, 0, Qt::AlignLeft);
    column->addWidget(answer);

    m_prompt->setText(turn.prompt);
    m_time->setText(QLocale().toString(turn.date.toLocalTime().time(), QLocale::ShortFormat));
    applyMarks();
    applyActions();
    applyOutput();
    applyRetry();
}

TurnView::~TurnView() = default;

void TurnView::setTurn(const SmartTurn& turn, std::function<void()> onRetry)
{
    const SmartTurn old = m_turn;
    const bool handed = bool(m_onRetry);
    m_turn = turn;
    m_onRetry = std::move(onRetry);
    if (turn.prompt != old.prompt)
        m_prompt->setText(turn.prompt);
    if (turn.date != old.date)
        m_time->setText(QLocale().toString(turn.date.toLocalTime().time(), QLocale::ShortFormat));
    if (turn.route != old.route || turn.reason != old.reason || turn.engine != old.engine || turn.cost != old.cost
        || turn.tokens != old.tokens || turn.sharedContext != old.sharedContext)
        applyMarks();
    if (turn.tools != old.tools)
        applyActions();
    if (turn.output != old.output || turn.finished != old.finished || turn.failed != old.failed) {
        // A finished or failed turn is drawn at once; streamed text at most
        // every redrawEveryMs.
        const bool ended = turn.finished != old.finished || turn.failed != old.failed;
        // A draw already due (the rest of a streamed answer that came faster
        // than one draw lays out) is not done twice in one turn.
        if (ended || (!m_redraw->isActive() && (!m_lastDraw.isValid() || m_lastDraw.elapsed() >= redrawEveryMs)))
            applyOutput();
        else if (!m_redraw->isActive())
            m_redraw->start(int(redrawEveryMs - m_lastDraw.elapsed()));
    }
    if (turn.route != old.route || turn.finished != old.finished || handed != bool(m_onRetry))
        applyRetry();
}

QString TurnView::shownAnswer() const
{
    return m_shown.left(m_drawn);
}

void TurnView::applyMarks()
{
    m_route->set(
        routeLabel(m_turn.route), QString(), SmartViewRules::routeColour(m_turn.route), 1.0, u"white"_s,
        [] {
            QFont f = TypeScale::caption3();
            f.setBold(true);
            return f;
        }(),
        QMargins(6, 1, 6, 1));
    m_reason->setText(m_turn.reason);
    m_engine->setEngine(m_turn.engine);
    m_context->setVisible(m_turn.sharedContext);
    const std::optional<QString> cost = SmartViewRules::turnCost(m_turn);
    m_cost->setVisible(cost.has_value());
    m_cost->setText(cost.value_or(QString()));
    const std::optional<QString> tokens = SmartViewRules::turnTokens(m_turn);
    m_tokens->setVisible(tokens.has_value());
    m_tokens->setText(tokens.value_or(QString()));
}

void TurnView::applyActions()
{
    m_actions->setVisible(!m_turn.tools.isEmpty());
    m_actions->setText(SmartViewRules::actionsLabel(m_turn));
    m_actions->setAccessibleName(SmartViewRules::actionsLabel(m_turn));
    while (QLayoutItem* item = m_actionLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : m_turn.tools)
        m_actionLines->addWidget(new ElidedLine(line, m_actionList));
}

void TurnView::applyOutput()
{
    m_redraw->stop();
    m_lastDraw.start();
    const bool answer = SmartViewRules::showsAnswer(m_turn);
    m_working->setVisible(!answer);
    m_answer->setVisible(answer);
    const QString& text = m_turn.output;
    if (text != m_shown || m_drawn < text.size()) {
        // Pieces whose text is unchanged stay as they are; the first one
        // that differs and all after it are drawn again.
        const QList<qsizetype> cuts = SmartViewRules::answerCuts(text);
        QStringList wanted;
        qsizetype from = 0;
        for (qsizetype cut : cuts) {
            wanted << text.mid(from, cut - from);
            from = cut;
        }
        wanted << text.mid(from);
        qsizetype keep = 0;
        while (keep < m_pieces.size() && keep < wanted.size() - 1 && m_pieces[keep]->text() == wanted[keep])
            ++keep;
        while (m_pieces.size() > keep + 1)
            delete m_pieces.takeLast();
        const bool ended = m_turn.finished || m_turn.failed;
        qsizetype laidOut = 0;
        qsizetype drawn = 0; // where the pieces drawn so far end in the text
        for (qsizetype i = 0; i < keep; ++i)
            drawn += wanted[i].size();
        for (qsizetype i = keep; i < wanted.size(); ++i) {
            if (!ended && laidOut > 0 && laidOut + wanted[i].size() > mostLaidOutPerDraw) {
                m_redraw->start(0);
                break;
            }
            laidOut += wanted[i].size();
            drawn += wanted[i].size();
            if (i < m_pieces.size()) {
                if (m_pieces[i]->text() != wanted[i])
                    m_pieces[i]->setText(wanted[i]);
            } else {
                // Given the answer's width before its text, so the text is
                // laid out once, at that width.
                auto* piece = new MessageText(QString(), m_answer);
                if (m_answer->testAttribute(Qt::WA_Resized))
                    piece->resize(m_answer->width(), 0);
                piece->setText(wanted[i]);
                m_answerLines->addWidget(piece);
                m_pieces.append(piece);
            }
        }
        m_shown = text;
        m_drawn = drawn;
    }
    if (m_failedLook != m_turn.failed) {
        m_failedLook = m_turn.failed;
        tintAnswer();
    }
}

void TurnView::tintAnswer()
{
    if (!m_failedLook) {
        // Back to the inherited colours, which follow light and dark.
        m_answer->setPalette(QPalette());
        return;
    }
    QPalette p = m_answer->palette();
    const QColor ink = SystemColours::red(palette());
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::WindowText, ink);
    m_answer->setPalette(p);
}

void TurnView::applyRetry()
{
    m_retry->setVisible(SmartViewRules::showsRetry(m_turn, bool(m_onRetry)));
}

void TurnView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_failedLook)
        tintAnswer();
}
