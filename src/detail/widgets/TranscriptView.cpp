// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/TranscriptView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "message/TranscriptRules.h"
#include "message/widgets/MessageText.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

using namespace Qt::StringLiterals;

namespace {

// A user's message: over the accent colour at 12 %, rounded.
class UserBubble : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

QLabel* caption(const QString& text, const QColor& colour, QWidget* parent, bool bold = true)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(Theme::systemFont(11, bold ? QFont::Bold : QFont::Normal));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

// How far below the visible part rows are built ahead.
constexpr int buildAhead = 800;
constexpr int rowsPerStep = 40;

} // namespace

TranscriptView::TranscriptView(Source source, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
{
    m_stack = new QStackedLayout(this);
    m_loading = new QLabel(TranscriptRules::loadingText(), this);
    m_loading->setTextFormat(Qt::PlainText);
    m_loading->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_area = new QScrollArea(this);
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(16, 12, 16, 12);
    m_columnLayout->setSpacing(10);
    m_switch = new QCheckBox(TranscriptRules::toolsSwitchLabel(), m_column);
    m_switch->setAccessibleName(TranscriptRules::toolsSwitchLabel());
    m_columnLayout->addWidget(m_switch);
    m_columnLayout->addStretch(1);
    m_area->setWidget(m_column);
    m_stack->addWidget(m_area);
    connect(m_switch, &QCheckBox::toggled, this, &TranscriptView::rebuild);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &TranscriptView::buildMore);
    connect(m_area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TranscriptView::buildMore);
}

void TranscriptView::setEntries(const std::optional<QList<Entry>>& entries)
{
    m_entries = entries;
    m_stack->setCurrentIndex(entries ? 1 : 0);
    rebuild();
}

void TranscriptView::rebuild()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_built = 0;
    m_shown.clear();
    if (m_entries) {
        for (const Entry& entry : TranscriptRules::shownEntries(*m_entries, m_switch->isChecked()))
            if (TranscriptRules::draws(entry.kind))
                m_shown.append(entry);
    }
    buildMore();
}

// Builds rows until the column reaches a little past the visible part.
void TranscriptView::buildMore()
{
    int step = 0;
    while (m_built < m_shown.size() && step < rowsPerStep) {
        const int bottom = m_area->verticalScrollBar()->value() + m_area->viewport()->height() + buildAhead;
        if (m_built > 0 && m_column->sizeHint().height() > bottom && m_column->isVisible())
            break;
        QWidget* row = entryView(m_shown[m_built]);
        m_columnLayout->insertWidget(m_columnLayout->count() - 1, row);
        m_rows.append(row);
        ++m_built;
        ++step;
    }
    if (m_built < m_shown.size() && step == rowsPerStep)
        QTimer::singleShot(0, this, &TranscriptView::buildMore);
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    buildMore();
}

QWidget* TranscriptView::entryView(const Entry& entry)
{
    const QColor primary = palette().color(QPalette::WindowText);
    QColor tertiary = primary;
    tertiary.setAlphaF(0.35);
    QColor secondary = primary;
    secondary.setAlphaF(0.6);
    const QString label = TranscriptRules::label(entry.kind, m_source);
    switch (entry.kind) {
    case Entry::Kind::user: {
        auto* bubble = new UserBubble(m_column);
        auto* col = new QVBoxLayout(bubble);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(4);
        auto* head = new QHBoxLayout;
        head->addWidget(caption(label, palette().color(QPalette::Highlight), bubble));
        if (const QString time = TranscriptRules::timeText(entry); !time.isEmpty())
            head->addWidget(caption(time, tertiary, bubble, false));
        head->addStretch(1);
        col->addLayout(head);
        col->addWidget(new MessageText(entry.text, bubble));
        bubble->setAccessibleName(label);
        return bubble;
    }
    case Entry::Kind::assistant: {
        auto* box = new QWidget(m_column);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(10, 0, 10, 0);
        col->setSpacing(4);
        col->addWidget(caption(label, QColor(0xd9, 0x77, 0x06), box));
        col->addWidget(new MessageText(entry.text, box));
        box->setAccessibleName(label);
        return box;
    }
    case Entry::Kind::tool:
    case Entry::Kind::system:
        break;
    }
    auto* row = new QWidget(m_column);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(Symbols::icon(u"wrench.and.screwdriver"_s).pixmap(12, 12));
    line->addWidget(icon, 0, Qt::AlignTop);
    QStringList lines = entry.text.split(u'\n');
    const bool cut = lines.size() > TranscriptRules::toolLines;
    lines = lines.mid(0, TranscriptRules::toolLines);
    auto* text = caption(lines.join(u'\n') + (cut ? u"…"_s : QString()), secondary, row, false);
    text->setFont(Theme::monospacedFont(10.5));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(false);
    line->addWidget(text, 1);
    row->setAccessibleName(entry.text.left(200));
    return row;
}
