// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/CodeFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies the parts that make code blocks look alike: small type, faded colours, a header row and
// a painted frame. Both fills and the outline are the palette's text colour at low opacity, so
// they follow light and dark palettes.
constexpr qreal cornerRadius = 8;

} // namespace

QFont CodeFrame::captionFont(QFont::Weight weight)
{
    return TypeScale::caption2(weight);
}

// Works on its own copy, so the caller's colour keeps its opacity.
QColor CodeFrame::withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Qt's parent links own the widgets: the bar belongs to `parent`, the title and button to the bar.
// The caller still has to place the bar.
CodeFrame::Header CodeFrame::header(QWidget* parent, const QString& title)
{
    Header h;
    h.bar = new QWidget(parent);
    h.bar->setObjectName(u"codeHeader"_s);
    auto* row = new QHBoxLayout(h.bar);
    row->setContentsMargins(10, 4, 10, 4);
    h.title = new QLabel(h.bar);
    h.title->setTextFormat(Qt::PlainText);
    h.title->setText(title);
    h.title->setFont(captionFont(QFont::Bold));
    row->addWidget(h.title);
    row->addStretch(1);
    h.copy = new QToolButton(h.bar);
    h.copy->setText(QObject::tr("Copiar"));
    h.copy->setIcon(Symbols::icon(u"doc.on.doc"_s));
    h.copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    h.copy->setAutoRaise(true);
    h.copy->setFont(captionFont());
    h.copy->setIconSize(QSize(12, 12));
    h.copy->setAccessibleName(QObject::tr("Copiar código"));
    row->addWidget(h.copy);
    return h;
}

void CodeFrame::paint(QWidget* block, int headerBottom)
{
    QPainter painter(block);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = block->palette().color(QPalette::WindowText);
    // Half a pixel inwards puts the 1-pixel pen on whole pixels: in a block 100 wide the left edge
    // covers 0 to 1.
    const QRectF outline = QRectF(block->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, cornerRadius, cornerRadius);
    painter.fillPath(path, withAlpha(primary, 0.04));
    painter.save();
    // Rounds the band's upper corners with the frame. The clip is undone before the outline, which
    // would otherwise lose its outer half.
    painter.setClipPath(path);
    // bottom() names the last pixel row, hence the 1: a header at 1 with height 24 ends at row 24,
    // and the band fills 25 rows.
    painter.fillRect(QRectF(0, 0, block->width(), headerBottom + 1), withAlpha(primary, 0.06));
    painter.restore();
    painter.setPen(QPen(withAlpha(primary, Theme::isDark(block->palette()) ? 0.18 : 0.12), 1));
    painter.drawPath(path);
}
