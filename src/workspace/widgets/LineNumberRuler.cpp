// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/LineNumberRuler.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPaintEvent>
#include <QTextBlock>

#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/GuideTextView.h"

// Paints the numbers of the lines a text view shows, walking its blocks down from the first
// visible one and drawing each number from a cache of prepared texts. Width takes a separate path:
// updateThickness derives it from the line count and signals a change, while painting aligns to
// the widget's actual width, so the two agree only once a container has applied the new thickness.
// The view may be destroyed first, hence the null checks on the guarded pointer.
LineNumberRuler::LineNumberRuler(GuideTextView* textView, QWidget* parent)
    : QWidget(parent), m_textView(textView), m_digitsFont(TypeScale::monoCaption())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Números de línea"));
}

qreal LineNumberRuler::thicknessFor(int lineCount)
{
    // An empty text counts as one line and three digits are the minimum: 999 lines give 43, 12345
    // lines give 7 × 5 + 22 = 57.
    const int digits = int(QString::number(std::max(lineCount, 1)).size());
    return 7.0 * std::max(digits, 3) + 22;
}

void LineNumberRuler::updateThickness()
{
    if (!m_textView)
        return;
    const qreal t = thicknessFor(m_textView->index().lineCount());
    if (std::abs(t - m_ruleThickness) > 0.5) {
        m_ruleThickness = t;
        emit thicknessChanged();
    }
}

const LineNumberRuler::Label& LineNumberRuler::label(int number)
{
    auto found = m_labels.constFind(number);
    if (found != m_labels.constEnd())
        return *found;
    // The numbers of a few screens are kept; scrolling far lays out anew.
    if (m_labels.size() >= 2000)
        m_labels.clear();
    Label made;
    const QString digits = QString::number(number);
    made.text.setText(digits);
    made.text.setTextFormat(Qt::PlainText);
    made.text.prepare(QTransform(), m_digitsFont);
    made.advance = QFontMetricsF(m_digitsFont).horizontalAdvance(digits);
    // The reference points into the hash, which the next call may clear or grow, so a caller must
    // finish with one label before asking for another.
    return *m_labels.insert(number, made);
}

void LineNumberRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::gutterBackground().in(this));
    p.fillRect(QRectF(width() - 1, 0, 1, height()), Theme::hairline().in(this));
    if (!m_textView)
        return;
    const DocumentIndex& index = m_textView->index();
    // With a selection over several lines the strong colour goes to the line where it starts,
    // whichever end the caret is at.
    const int current = index.line(m_textView->wholePosition(m_textView->textCursor().selectionStart()));
    const QColor plain = Theme::gutterText().in(this);
    const QColor strong = Theme::gutterCurrent().in(this);
    p.setFont(m_digitsFont);
    const QFontMetricsF metrics(m_digitsFont);
    // The text view's viewport, in the gutter's coordinates.
    const qreal top = m_textView->viewport()->mapTo(window(), QPoint(0, 0)).y() - mapTo(window(), QPoint(0, 0)).y();
    QPointF offset = m_textView->contentOffsetPublic();
    for (QTextBlock block = m_textView->firstVisibleBlockPublic(); block.isValid(); block = block.next()) {
        const int i = m_textView->lineOfBlock(block.blockNumber());
        if (i >= index.lineCount())
            break;
        const QRectF geometry = m_textView->blockRect(block).translated(offset);
        offset.ry() += geometry.height();
        qreal h = geometry.height();
        // In a wrapped block the number is centred on the first row, not on the whole height.
        if (block.layout() && block.layout()->lineCount() > 0)
            h = block.layout()->lineAt(0).height();
        if (h <= 0)
            h = 16;
        const qreal y = geometry.top() + top;
        if (y > height())
            break;
        const Label& number = label(i + 1);
        p.setPen(i == current ? strong : plain);
        p.drawStaticText(QPointF(width() - 10 - number.advance, y + (h - metrics.height()) / 2), number.text);
    }
}
