// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/DiffRowView.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

namespace {

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// The platform's red and green of each appearance.
QColor systemRed(const QPalette& p)
{
    static const Theme::Colour red =
        Theme::dyn(QColor::fromRgbF(1.0f, 0.23f, 0.19f), QColor::fromRgbF(1.0f, 0.27f, 0.23f));
    return red.in(p);
}

QColor systemGreen(const QPalette& p)
{
    static const Theme::Colour green =
        Theme::dyn(QColor::fromRgbF(0.16f, 0.70f, 0.30f), QColor::fromRgbF(0.19f, 0.82f, 0.35f));
    return green.in(p);
}

constexpr qreal symbolSize = 16;
constexpr qreal symbolGap = 6;

} // namespace

DiffRowView::DiffRowView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

DiffRowView::Look DiffRowView::look(const DiffRow& row, const QPalette& palette)
{
    Look l;
    const QColor primary = palette.color(QPalette::Text);
    const QColor accent = palette.color(QPalette::Highlight);
    l.background = Qt::transparent;
    switch (row.kind) {
    case DiffRow::Kind::file:
        l.font = TypeScale::callout(QFont::DemiBold);
        l.text = primary;
        l.background = withAlpha(primary, 0.1);
        l.insets = {10, 5, 10, 5};
        l.symbol = true;
        break;
    case DiffRow::Kind::hunk:
        l.font = TypeScale::monoCaption();
        l.text = accent;
        l.background = withAlpha(accent, 0.1);
        l.insets = {10, 3, 10, 3};
        break;
    case DiffRow::Kind::info:
        l.font = TypeScale::monoCallout();
        l.text = withAlpha(primary, 0.6);
        l.insets = {10, 1, 10, 1};
        break;
    case DiffRow::Kind::same:
    case DiffRow::Kind::add:
    case DiffRow::Kind::del:
        l.font = TypeScale::monoCallout();
        l.text = primary;
        l.insets = {0, 0.5, 0, 0.5};
        l.cells = true;
        l.oldNumber = row.oldLine ? QString::number(*row.oldLine) : QString();
        l.newNumber = row.newLine ? QString::number(*row.newLine) : QString();
        l.numberColour = withAlpha(primary, 0.35);
        if (row.kind == DiffRow::Kind::del) {
            l.sign = QString(QChar(0x2212));
            l.signColour = systemRed(palette);
            l.background = withAlpha(systemRed(palette), 0.16);
            l.markColour = withAlpha(systemRed(palette), 0.38);
        } else if (row.kind == DiffRow::Kind::add) {
            l.sign = QStringLiteral("+");
            l.signColour = systemGreen(palette);
            l.background = withAlpha(systemGreen(palette), 0.16);
            l.markColour = withAlpha(systemGreen(palette), 0.38);
        } else {
            l.sign = QStringLiteral(" ");
            l.signColour = Qt::transparent;
            l.markColour = withAlpha(systemRed(palette), 0.38);
        }
        break;
    }
    return l;
}

qreal DiffRowView::rowHeight(DiffRow::Kind kind)
{
    DiffRow row;
    row.kind = kind;
    const Look l = look(row, QPalette());
    qreal content = QFontMetricsF(l.font).height();
    if (l.symbol)
        content = std::max(content, symbolSize);
    return std::ceil(content + l.insets.top() + l.insets.bottom());
}

qreal DiffRowView::textX(DiffRow::Kind kind)
{
    switch (kind) {
    case DiffRow::Kind::file:
        return 10 + symbolSize + symbolGap;
    case DiffRow::Kind::hunk:
    case DiffRow::Kind::info:
        return 10;
    default:
        return 2 * numberWidth + signWidth;
    }
}

QList<TextRange> DiffRowView::markRanges(const DiffRow& row)
{
    QList<TextRange> out;
    if (row.marks.isEmpty())
        return out;
    const QString text = row.text.isEmpty() ? QStringLiteral(" ") : row.text;
    // Grapheme boundaries: bounds[k] is where character k starts.
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    const int characters = int(bounds.size()) - 1;
    for (const DiffRow::Range& r : row.marks) {
        if (r.lower < 0 || r.upper > characters || r.upper <= r.lower)
            continue;
        out.append({bounds[r.lower], bounds[r.upper] - bounds[r.lower]});
    }
    return out;
}

void DiffRowView::setRow(const DiffRow& row)
{
    m_row = row;
    m_shown = row.text.isEmpty() ? QStringLiteral(" ") : row.text;
    m_marks = (row.kind == DiffRow::Kind::same || row.kind == DiffRow::Kind::add || row.kind == DiffRow::Kind::del)
                  ? markRanges(row)
                  : QList<TextRange>();
    m_anchor = m_selStart = m_selEnd = 0;
    setAccessibleName(row.text);
    relayoutText();
    update();
}

void DiffRowView::relayoutText()
{
    const Look l = look(m_row, palette());
    m_layout.clearLayout();
    m_layout.setText(m_shown);
    m_layout.setFont(l.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    m_layout.endLayout();
}

QPointF DiffRowView::textOrigin() const
{
    const Look l = look(m_row, palette());
    const qreal lineHeight = m_layout.lineCount() ? m_layout.lineAt(0).height() : QFontMetricsF(l.font).height();
    return {textX(m_row.kind), (height() - lineHeight) / 2};
}

void DiffRowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look l = look(m_row, palette());
    if (l.background.alpha() > 0)
        p.fillRect(rect(), l.background);
    const QPointF origin = textOrigin();
    if (l.cells) {
        p.setFont(l.font);
        const qreal top = origin.y();
        const qreal h = m_layout.lineCount() ? m_layout.lineAt(0).height() : QFontMetricsF(l.font).height();
        p.setPen(l.numberColour);
        p.drawText(QRectF(0, top, numberWidth, h), Qt::AlignRight | Qt::AlignVCenter, l.oldNumber);
        p.drawText(QRectF(numberWidth, top, numberWidth, h), Qt::AlignRight | Qt::AlignVCenter, l.newNumber);
        p.setPen(l.signColour);
        p.drawText(QRectF(2 * numberWidth, top, signWidth, h), Qt::AlignCenter, l.sign);
    }
    if (l.symbol) {
        const QIcon icon = Symbols::icon(QStringLiteral("doc.text"));
        QImage image = icon.pixmap(QSize(16, 16), devicePixelRatioF())
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter ip(&image);
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(image.rect(), l.text);
        }
        image.setDevicePixelRatio(devicePixelRatioF());
        p.drawImage(QPointF(10, (height() - symbolSize) / 2), image);
    }
    QList<QTextLayout::FormatRange> formats;
    QTextLayout::FormatRange all;
    all.start = 0;
    all.length = int(m_shown.size());
    all.format.setForeground(l.text);
    formats.append(all);
    for (const TextRange& mark : m_marks) {
        QTextLayout::FormatRange range;
        range.start = int(mark.location);
        range.length = int(mark.length);
        range.format.setBackground(l.markColour);
        range.format.setForeground(l.text);
        formats.append(range);
    }
    if (m_selEnd > m_selStart) {
        QTextLayout::FormatRange range;
        range.start = m_selStart;
        range.length = m_selEnd - m_selStart;
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        formats.append(range);
    }
    // The plain drawing pass is invisible; the ranges draw every character.
    p.setPen(Qt::transparent);
    m_layout.draw(&p, origin, formats);
}

int DiffRowView::cursorAt(const QPointF& point) const
{
    if (!m_layout.lineCount())
        return 0;
    return m_layout.lineAt(0).xToCursor(point.x() - textOrigin().x());
}

void DiffRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_anchor = m_selStart = m_selEnd = cursorAt(event->position());
    update();
}

void DiffRowView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int at = cursorAt(event->position());
    m_selStart = std::min(m_anchor, at);
    m_selEnd = std::max(m_anchor, at);
    update();
}

void DiffRowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int at = cursorAt(event->position());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_shown);
    finder.setPosition(at);
    const int start = finder.isAtBoundary() ? at : int(finder.toPreviousBoundary());
    finder.setPosition(at);
    const int end = int(finder.toNextBoundary());
    if (start >= 0 && end > start) {
        m_selStart = start;
        m_selEnd = end;
        update();
    }
}

QString DiffRowView::selectedText() const
{
    if (m_row.text.isEmpty())
        return {};
    return m_shown.mid(m_selStart, m_selEnd - m_selStart);
}

void DiffRowView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (!selectedText().isEmpty())
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_selStart = 0;
        m_selEnd = int(m_shown.size());
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiffRowView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_selStart = m_selEnd = 0;
    update();
}

void DiffRowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        relayoutText();
}
