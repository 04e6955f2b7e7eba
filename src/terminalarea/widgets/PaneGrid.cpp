// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/PaneGrid.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "terminalarea/PaneHeaders.h"
#include "terminalarea/SessionPicker.h"
#include "store/Store.h"
#include "terminalarea/widgets/LinkButton.h"
#include "terminalarea/widgets/MoveBadge.h"
#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/SessionPickerList.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "terminalarea/widgets/TerminalPaneView.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/ProminentButton.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TypeScale.h"

using namespace TerminalAreaLook;

namespace {

// Lays out one to four panes from the workspace's layout, either terminal views or empty
// placeholders, and lets the user swap them by dragging headers. The workspace holds the layout,
// and user actions edit it through changeLayout(); its layoutChanged signal leads back to
// relayout(), which reuses or makes the widgets, rebinds them to their places and sets their
// geometry. Drag callbacks store their state in m_dragFrom, m_dragOver and m_dragPoint, and
// showDragState() turns that into three overlays above the panes. The overlays must exist before
// the first relayout(), which ends by updating them.
constexpr int kGap = 2;

// The place under the pointer during a drag: accent at 0.22, a 3-pixel
// accent border, and "Soltar aquí" on an accent capsule in the middle.
class DropHighlight final : public QWidget
{
public:
    // Mouse events pass through to the pane beneath, although the overlay is raised above it.
    explicit DropHighlight(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor a = accent(this);
        p.fillRect(rect(), alpha(a, 0.22));
        p.setPen(QPen(a, 3));
        p.setBrush(Qt::NoBrush);
        // A 3-pixel pen straddles its path, so the path is moved in by 1.5 to keep the whole
        // border inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        const QString text = QStringLiteral("Soltar aquí");
        const QFont f = TypeScale::headline();
        const QFontMetrics fm(f);
        const int icon = fm.height() - 2;
        // Padding, icon, gap, text, padding: with a font height of 18 and 80 pixels of text, the
        // icon is 16, the width 12 + 16 + 6 + 80 + 12 = 126 and the height 6 + 18 + 6 = 30.
        const double w = 12 + icon + 6 + fm.horizontalAdvance(text) + 12;
        const double h = 6 + fm.height() + 6;
        const QRectF capsule(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(a);
        p.drawRoundedRect(capsule, h / 2, h / 2);
        drawSymbol(p, QStringLiteral("arrow.left.arrow.right"),
                   QRectF(capsule.left() + 12, capsule.center().y() - icon / 2.0, icon, icon), Qt::white);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(capsule.left() + 12 + icon + 6, capsule.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
};

// The dragged pane drawn at 0.55: the grid's background laid over it at 0.45.
class Dim final : public QWidget
{
public:
    explicit Dim(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QWidget* grid = parentWidget();
        // The colour must match the one PaneGrid::paintEvent() fills with, and 0.45 is 1 - 0.55
        // from cellOpacity(); change them together, or the pane no longer looks faded into the
        // grid.
        p.fillRect(rect(), alpha(blend(windowBackground(grid), primary(grid), 0.22), 0.45));
    }
};

} // namespace

// ---- empty pane ----

EmptyPaneView::EmptyPaneView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Vista libre"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);

    auto* title = new QLabel(QStringLiteral("Vista libre"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TypeScale::headline());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Elige qué abrir en esta vista."), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(TypeScale::caption());
    hint->setAlignment(Qt::AlignCenter);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    newSession = new ProminentButton(QIcon(TerminalAreaLook::symbol(QStringLiteral("plus.bubble"), 16, Qt::white, 2.0)),
                                     QStringLiteral("Nueva sesión"), this);
    newSession->setDefault(true);
    openSession = new QPushButton(Symbols::icon(QStringLiteral("list.bullet.rectangle")),
                                  QStringLiteral("Abrir sesión existente"), this);
    newTerminal = new QPushButton(Symbols::icon(QStringLiteral("terminal")), QStringLiteral("Terminal nueva"), this);
    otherFolder = new LinkButton(QStringLiteral("Terminal en otra carpeta…"), QString(), false, this);
    closeView = new LinkButton(QStringLiteral("Cerrar esta vista"), QStringLiteral("xmark.rectangle"), true, this);
    closeView->setToolTip(QStringLiteral("Quita esta vista: la pantalla se reduce a una vista menos"));
    // The list type is spelled out because the buttons are held as different pointer types, which
    // a bare braced list could not deduce.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{newSession, openSession, newTerminal, otherFolder, closeView}) {
        b->setAccessibleName(b->text());
        buttons->addWidget(b, 0, Qt::AlignHCenter);
    }
    for (QPushButton* b : {newSession, openSession, newTerminal})
        b->setMinimumWidth(200);
    column->addLayout(buttons);
}

void EmptyPaneView::setFocused(bool focused)
{
    // relayout() calls this on every pass, resizes included, so an unchanged state skips the
    // repaint.
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
}

void EmptyPaneView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), windowBackground(this));
    if (m_focused) {
        p.setPen(QPen(accent(this), 1.5));
        p.setBrush(Qt::NoBrush);
        // Half the 1.5-pixel pen width, so the border is not cut off at the widget's edge.
        p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// Runs onClick for a left press that no child button took; the base handler still gets the event
// afterwards.
void EmptyPaneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
    QWidget::mousePressEvent(event);
}

// ---- grid ----

PaneGrid::PaneGrid(Store& store, TerminalWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_store(store), m_workspace(workspace)
{
    // The overlays come first because relayout() below ends in showDragState(), which dereferences
    // all three.
    m_dim = new Dim(this);
    m_dim->hide();
    m_highlight = new DropHighlight(this);
    m_highlight->hide();
    m_badge = new MoveBadge(this);
    m_badge->hide();
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &PaneGrid::tabsChanged);
    connect(&workspace, &TerminalWorkspace::layoutChanged, this, &PaneGrid::layoutChanged);
    // Remembers the places already being laid out, so that a later layoutChanged() can tell a
    // change of places from a change of focus or count.
    m_slots = workspace.layout().paneSlots;
    relayout();
}

// Splits the area into halves around the gap, giving the odd pixel to the right or bottom: a width
// of 1001 gives left (1001 - 2) / 2 = 499 and right 1001 - 499 - 2 = 500. Two panes sit side by
// side, three put the last one across the full bottom, four make a 2 × 2 grid, and any other count
// gives a single full-size pane. The drag hit test, PaneLayout::slotAt(), has to agree with these
// rectangles.
QRect PaneGrid::cellRect(int index, int count, const QSize& size)
{
    const int w = size.width();
    const int h = size.height();
    const int left = (w - kGap) / 2;
    const int right = w - left - kGap;
    const int top = (h - kGap) / 2;
    const int bottom = h - top - kGap;
    const QRect tl(0, 0, left, top), tr(left + kGap, 0, right, top);
    switch (count) {
    case 2:
        return index == 0 ? QRect(0, 0, left, h) : QRect(left + kGap, 0, right, h);
    case 3:
        if (index == 2)
            return {0, top + kGap, w, bottom};
        return index == 0 ? tl : tr;
    case 4:
        switch (index) {
        case 0:
            return tl;
        case 1:
            return tr;
        case 2:
            return {0, top + kGap, left, bottom};
        default:
            return {left + kGap, top + kGap, right, bottom};
        }
    default:
        return {0, 0, w, h};
    }
}

QWidget* PaneGrid::cell(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index] : nullptr;
}

// Gives null both for an index outside the grid and for a cell that shows a terminal, since
// qobject_cast passes null through and rejects other types.
EmptyPaneView* PaneGrid::emptyPane(int index) const
{
    return qobject_cast<EmptyPaneView*>(cell(index));
}

// The dragged pane is faded while the pointer is over another place or over none, and returns to
// full opacity over its own place. The value is not applied to the pane itself: showDragState()
// covers the cell with the Dim overlay when it is below 1.
double PaneGrid::cellOpacity(int index) const
{
    return m_dragFrom == index && m_dragOver != index ? 0.55 : 1.0;
}

void PaneGrid::tabsChanged()
{
    // A pane view goes with its terminal's tab.
    const QList<QUuid> open = m_workspace.uids();
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        if (!open.contains(it.key())) {
            (*it)->hide();
            (*it)->deleteLater();
            // erase() returns the next entry, so the loop must not advance the iterator as well.
            // The view is hidden at once but destroyed later from the event loop, in case one of
            // its own handlers is still running.
            it = m_panes.erase(it);
        } else {
            ++it;
        }
    }
}

void PaneGrid::layoutChanged()
{
    const PaneLayout& layout = m_workspace.layout();
    // A change of focus alone keeps the drag; once the places differ, the index the drag started
    // from may stand for another pane.
    if (layout.paneSlots != m_slots) {
        m_slots = layout.paneSlots;
        // Whatever the places hold changed: a drag in progress ends.
        for (TerminalPaneView* pane : std::as_const(m_panes))
            pane->headerBar()->abandon();
        cancel();
    }
    relayout();
}

// Builds the cells from the current layout, then places and shows them, and hides the views that
// have no cell. It runs on construction, layout changes and resizes, so it must stay repeatable:
// views are looked up before being made, and bindings are replaced.
void PaneGrid::relayout()
{
    const PaneLayout& layout = m_workspace.layout();
    const int count = std::clamp(layout.count, 1, 4);
    QList<QWidget*> cells;
    for (int i = 0; i < count; ++i) {
        const std::optional<QUuid> uid = i < layout.paneSlots.size() ? layout.paneSlots[i] : std::nullopt;
        TerminalSession* term = m_workspace.tab(uid);
        // Wherever the workspace yields no terminal for the place, including an index past the end
        // of paneSlots, an empty pane fills the cell.
        if (!term) {
            EmptyPaneView* empty = makeEmptyPane(i);
            empty->setFocused(layout.focus == i);
            cells << empty;
            continue;
        }
        // Views are keyed by terminal, not by place, so a swap moves the existing view instead of
        // building a new one.
        TerminalPaneView* pane = m_panes.value(term->uid());
        if (!pane) {
            pane = new TerminalPaneView(m_store, m_workspace, term, this);
            m_panes.insert(term->uid(), pane);
        }
        // The callbacks capture the place index, so each pass must bind them afresh; after a swap,
        // an old binding would focus or drag the wrong place.
        PaneBinding b;
        b.index = i;
        b.split = count >= 2;
        b.focused = layout.focus == i;
        b.places = PaneHeaders::places(m_workspace, i);
        b.focus = [this, i] { focusPane(i); };
        b.move = [this, i](int j) { m_workspace.changeLayout([i, j](PaneLayout& l) { l.swap(i, j); }); };
        b.drag = [this, i](QPointF point) { drag(i, point); };
        b.drop = [this, i](QPointF point) { drop(i, point); };
        b.cancel = [this] { cancel(); };
        b.space = this;
        pane->bind(b);
        cells << pane;
    }
    m_cells = cells;
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setGeometry(cellRect(i, count, size()));
        m_cells[i]->show();
    }
    // A terminal without a place keeps its view, merely hidden, until tabsChanged() finds its tab
    // gone.
    for (TerminalPaneView* pane : std::as_const(m_panes))
        if (!m_cells.contains(pane))
            pane->hide();
    for (EmptyPaneView* empty : std::as_const(m_empties))
        if (empty && !m_cells.contains(empty))
            empty->hide();
    // Cell rectangles may have changed and new children stack on top, so the overlays are placed
    // and raised again.
    showDragState();
}

EmptyPaneView* PaneGrid::makeEmptyPane(int index)
{
    // Pads with nulls so the index is valid: asking for pane 2 first makes three entries and fills
    // just the last. Because an empty pane stays at its index for good, its callbacks can capture
    // that index once, unlike the bindings of the terminal views.
    while (m_empties.size() <= index)
        m_empties << nullptr;
    if (m_empties[index])
        return m_empties[index];
    auto* empty = new EmptyPaneView(this);
    m_empties[index] = empty;
    empty->onClick = [this, index] { focusPane(index); };
    connect(empty->newSession, &QPushButton::clicked, this, [this, index] {
        // The focus moves here before the store is called, as in the two handlers below, so the
        // layout already points at the pane the user chose.
        focusPane(index);
        m_store.presentNewSession();
    });
    connect(empty->openSession, &QPushButton::clicked, this, [this, index] { openPicker(index); });
    connect(empty->newTerminal, &QPushButton::clicked, this, [this, index] {
        focusPane(index);
        m_store.newTerminal(TerminalKind::shell, folder ? folder() : QString());
    });
    connect(empty->otherFolder, &QAbstractButton::clicked, this, [this, index] {
        focusPane(index);
        if (chooseFolder)
            chooseFolder();
    });
    connect(empty->closeView, &QAbstractButton::clicked, this,
            [this, index] { m_workspace.changeLayout([index](PaneLayout& l) { l.removeView(index); }); });
    return empty;
}

// A pane the user chose: it becomes the focused one and its terminal takes
// the keyboard.
void PaneGrid::focusPane(int index)
{
    if (m_workspace.layout().focus != index) {
        m_workspace.changeLayout([index](PaneLayout& l) {
            if (index >= 0 && index < l.count)
                l.focus = index;
        });
    }
    // The layout is read again after the change: an index outside the count leaves the focus as it
    // was, and then no terminal is given the keyboard. A pane that already had the focus still
    // gets it.
    const PaneLayout& layout = m_workspace.layout();
    if (layout.focus == index && index < layout.paneSlots.size())
        if (TerminalSession* term = m_workspace.tab(layout.paneSlots[index]))
            term->askForKeyboard();
}

void PaneGrid::openPicker(int index)
{
    // The old picker closes first, because its closed signal clears m_pickerPane; doing so after
    // the assignment below would wipe the new value.
    if (m_picker)
        m_picker->close();
    EmptyPaneView* empty = emptyPane(index);
    if (!empty)
        return;
    m_pickerPane = index;
    auto* panel = new PopoverPanel(empty->openSession);
    m_picker = panel;
    connect(panel, &PopoverPanel::closed, this, [this, panel] {
        // A panel that has since been replaced must not clear the pane recorded for its successor.
        if (m_picker == panel || !m_picker)
            m_pickerPane.reset();
    });
    panel->open(new SessionPickerList(m_store, [this, panel, index](const SessionInfo& session) {
        m_pickerPane.reset();
        panel->close();
        SessionPicker::openInPane(m_store, m_workspace, index, session);
    }));
}

void PaneGrid::drag(int index, QPointF point)
{
    m_dragFrom = index;
    m_dragPoint = point;
    m_dragOver = PaneLayout::slotAt(point, QSizeF(size()), m_workspace.layout().count);
    showDragState();
}

void PaneGrid::drop(int index, QPointF point)
{
    // The drag state is cleared before the swap, so the layout pass that follows finds no drag to
    // end and draws no overlays. A drop outside every place just ends the drag.
    m_dragFrom.reset();
    m_dragOver.reset();
    m_dragPoint.reset();
    showDragState();
    const std::optional<int> place = PaneLayout::slotAt(point, QSizeF(size()), m_workspace.layout().count);
    if (place)
        m_workspace.changeLayout([index, j = *place](PaneLayout& l) { l.swap(index, j); });
}

void PaneGrid::cancel()
{
    // With no drag in progress there is nothing to redraw, so repeated calls are harmless.
    if (!m_dragFrom && !m_dragOver && !m_dragPoint)
        return;
    m_dragFrom.reset();
    m_dragOver.reset();
    m_dragPoint.reset();
    showDragState();
}

// Derives all three overlays from the drag fields and the current size. The raising order matters:
// highlight, then dimming, then the badge, which ends on top.
void PaneGrid::showDragState()
{
    const int count = std::clamp(m_workspace.layout().count, 1, 4);
    const bool highlight = m_dragFrom && m_dragOver && *m_dragFrom != *m_dragOver;
    if (highlight) {
        m_highlight->setGeometry(cellRect(*m_dragOver, count, size()));
        m_highlight->show();
        m_highlight->raise();
    } else {
        m_highlight->hide();
    }
    if (m_dragFrom && cellOpacity(*m_dragFrom) < 1) {
        m_dim->setGeometry(cellRect(*m_dragFrom, count, size()));
        m_dim->show();
        m_dim->raise();
    } else {
        m_dim->hide();
    }
    if (m_dragPoint) {
        // Centred on the pointer, at least 40 inside the grid.
        const double x = std::min(std::max(m_dragPoint->x(), 40.0), std::max(width() - 40.0, 40.0));
        const double y = std::min(std::max(m_dragPoint->y(), 40.0), std::max(height() - 40.0, 40.0));
        m_badge->centreOn(QPointF(x, y));
        m_badge->show();
        m_badge->raise();
    } else {
        m_badge->hide();
    }
}

void PaneGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The cells cover everything but the gaps, so this colour shows as the lines between panes.
    p.fillRect(rect(), blend(windowBackground(this), primary(this), 0.22));
}

void PaneGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}
