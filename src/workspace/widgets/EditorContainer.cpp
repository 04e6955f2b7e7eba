// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/EditorContainer.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QScrollBar>

#include "workspace/widgets/GuideTextView.h"
#include "workspace/widgets/LineNumberRuler.h"
#include "workspace/widgets/MinimapView.h"

// Places a gutter, a text view and a minimap side by side and keeps the outer two in step with the
// text view. Scroll and range changes reach scrolled(), which repaints both. A change of size,
// gutter thickness, wrap mode or minimap visibility reaches relayout(), which works out the three
// geometries again. The gutter takes the text view in its constructor, so m_textView must stay
// declared before m_ruler.
EditorContainer::EditorContainer(QWidget* parent)
    : QWidget(parent), m_textView(new GuideTextView(this)), m_ruler(new LineNumberRuler(m_textView, this)),
      m_minimap(new MinimapView(this))
{
    // Tab order and stacking: gutter, text, minimap.
    m_ruler->lower();
    m_minimap->raise();
    m_minimap->attach(m_textView);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_ruler, &LineNumberRuler::thicknessChanged, this, &EditorContainer::relayout);
    connect(m_textView->verticalScrollBar(), &QScrollBar::valueChanged, this, &EditorContainer::scrolled);
    connect(m_textView->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EditorContainer::scrolled);
    // dy is the distance scrolled vertically; an update without one, as after typing, repaints the
    // gutter alone.
    connect(m_textView, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0)
            scrolled();
        else
            m_ruler->update();
    });
}

void EditorContainer::setShowMinimap(bool show)
{
    if (m_showMinimap == show)
        return;
    m_showMinimap = show;
    relayout();
}

void EditorContainer::setWrap(bool wrap)
{
    if (m_wrap == wrap)
        return;
    m_wrap = wrap;
    m_textView->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Wrapped lines fit the width, so the horizontal bar has nothing to scroll.
    m_textView->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    relayout();
}

int EditorContainer::minimapColumns() const
{
    return m_showMinimap ? MinimapView::columnsFor(int(m_minimapWidth)) : 0;
}

void EditorContainer::relayout()
{
    const int share = m_showMinimap ? int(m_minimapWidth) : 0;
    // The thickness is brought up to date before it is read, because the text view begins where
    // the gutter ends.
    m_ruler->updateThickness();
    const int t = int(std::lround(m_ruler->ruleThickness()));
    m_ruler->setGeometry(0, 0, t, height());
    // At a width of 800 with a gutter of 40 and a minimap of 96, the text view gets 664; max()
    // keeps the width from going negative when the container is narrower than its side views.
    m_textView->setGeometry(t, 0, std::max(0, width() - t - share), height());
    m_minimap->setGeometry(width() - share, 0, share, height());
    m_minimap->setVisible(m_showMinimap);
    // Bars drawn for another width are built again here; the first ones come
    // with the colouring pass, which builds them for the width laid out.
    if (m_showMinimap && !m_minimap->lines().isEmpty()
        && m_minimap->columns() != MinimapView::columnsFor(m_minimap->width()))
        m_minimap->rebuild();
    m_ruler->update();
}

void EditorContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void EditorContainer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        appearanceChanged();
}

void EditorContainer::scrolled()
{
    m_ruler->update();
    m_minimap->update();
}

void EditorContainer::appearanceChanged()
{
    m_textView->applyTheme();
    m_textView->viewport()->update();
    m_ruler->update();
    m_minimap->update();
}
