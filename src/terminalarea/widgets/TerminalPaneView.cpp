// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/TerminalPaneView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "store/Store.h"
#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/TerminalHost.h"
#include "terminalarea/widgets/ModelMenu.h"
#include "ui/widgets/TypeScale.h"
#include "usage/UsageStore.h"
#include "ui/widgets/Symbols.h"

using namespace TerminalAreaLook;

namespace {

// A plain widget filled with one colour.
class Fill final : public QWidget
{
public:
    // The colour is kept as a function and asked at every paint, so a fill taken from the palette
    // follows a change of appearance without being told.
    Fill(std::function<QColor(const QWidget*)> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_colour(this));
    }

private:
    std::function<QColor(const QWidget*)> m_colour;
};

} // namespace

// ---- header bar ----

PaneHeaderBar::PaneHeaderBar(Store& store, TerminalWorkspace& workspace, TerminalSession* term, QWidget* parent)
    : QWidget(parent), m_store(store), m_workspace(workspace), m_term(term)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::OpenHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addStretch(1); // the dot and the label are painted in this room

    // The compact model chip of the listed session goes here; a pending
    // launch's chosen model shows as a label meanwhile.
    m_chip = new QWidget(this);
    m_chip->setObjectName(QStringLiteral("modelChipSlot"));
    auto* chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(4);
    m_chipIcon = new QLabel(m_chip);
    chipRow->addWidget(m_chipIcon);
    m_chipLabel = new QLabel(m_chip);
    m_chipLabel->setTextFormat(Qt::PlainText);
    m_chipLabel->setFont(TypeScale::caption(QFont::DemiBold));
    chipRow->addWidget(m_chipLabel);
    row->addWidget(m_chip);

    m_menu = new QToolButton(this);
    m_menu->setAutoRaise(true);
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu->setIconSize(QSize(13, 13));
    m_menu->setCursor(Qt::ArrowCursor);
    m_menu->setMenu(new QMenu(m_menu));
    PopoverPanel::keepInside(m_menu->menu(), m_menu);
    row->addWidget(m_menu);

    // The drag's four callbacks are set once, here, and look up m_binding when they run. A later
    // bind() therefore takes effect without wiring them again, and a callback the grid left empty
    // is skipped.
    m_drag.focus = [this] {
        // A copy: the call may bind this view anew.
        if (const auto f = m_binding.focus)
            f();
    };
    m_drag.drag = [this](QPointF point) {
        if (const auto f = m_binding.drag)
            f(point);
    };
    m_drag.drop = [this](QPointF point) {
        if (const auto f = m_binding.drop)
            f(point);
    };
    m_drag.cancel = [this] {
        if (const auto f = m_binding.cancel)
            f();
    };
    // Without a terminal there is nothing to follow, and refresh() returns before it builds a
    // header.
    if (term) {
        connect(term, &TerminalSession::runningChanged, this, &PaneHeaderBar::refresh);
        connect(term, &TerminalSession::titleChanged, this, &PaneHeaderBar::refresh);
    }
    connect(&store, &Store::pendingChanged, this, &PaneHeaderBar::refresh);
    // A rescan may list the terminal's conversation, or the terminal may
    // come to serve another: the model chip follows.
    connect(&store, &Store::terminalsChanged, this, &PaneHeaderBar::refresh);
    connect(&store, &Store::sessionsChanged, this, &PaneHeaderBar::refresh);
}

void PaneHeaderBar::bind(const PaneBinding& binding)
{
    // Stored first, because refresh() reads the index, the split and the focus from it.
    m_binding = binding;
    refresh();
}

void PaneHeaderBar::refresh()
{
    // m_term turns null when the terminal is destroyed; the bar then keeps the header it last had.
    if (!m_term)
        return;
    auto next = PaneHeaders::header(m_store, m_workspace, *m_term, m_binding.index, m_binding.split, m_binding.focused);
    if (!next)
        return;
    // The signals connected in the constructor can arrive without changing anything shown here.
    // Comparing first avoids rebuilding the menu and tinting the icons again each time. With no
    // earlier header the result is false, so the first one is always applied.
    const bool same = m_header && m_header->label == next->label && m_header->dotColour == next->dotColour
                      && m_header->bold == next->bold && m_header->background == next->background
                      && m_header->menu.entries == next->menu.entries && bool(m_header->chip) == bool(next->chip)
                      && (!next->chip
                          || (m_header->chip->text == next->chip->text
                              && m_header->chip->session.has_value() == next->chip->session.has_value()
                              && (!next->chip->session || m_header->chip->session->id == next->chip->session->id)));
    // The new header is kept even when it counts as the same, so paintEvent() and the next
    // comparison use the latest values.
    m_header = std::move(next);
    if (same)
        return;
    const PaneHeaders::Header& h = *m_header;
    setToolTip(h.tooltip);
    setAccessibleName(h.label);
    const QColor ink = alpha(Qt::white, h.textOpacity);

    const bool labelChip = h.chip && h.chip->kind == PaneHeaders::ModelChip::Kind::label;
    m_chip->setVisible(labelChip);
    // The compact model menu of the listed session the terminal serves; a
    // fresh one for another session.
    const std::optional<SessionInfo> listed =
        h.chip && h.chip->kind == PaneHeaders::ModelChip::Kind::modelMenu ? h.chip->session : std::nullopt;
    if (m_modelMenu && (!listed || m_modelMenu->session().id != listed->id)) {
        // Hidden at once because deleteLater() waits for the event loop, and the old menu would
        // stay on screen beside its successor. Clearing the pointer lets the next block build the
        // new one.
        m_modelMenu->hide();
        m_modelMenu->deleteLater();
        m_modelMenu = nullptr;
    }
    if (listed && !m_modelMenu) {
        m_modelMenu = new ModelMenu(m_store, UsageStore::shared(), *listed, true, this);
        // Placed right after the chip slot, so it stands to the left of the move button. The cast
        // holds because the constructor gives this widget a QHBoxLayout.
        static_cast<QHBoxLayout*>(layout())->insertWidget(layout()->indexOf(m_chip) + 1, m_modelMenu);
    }
    if (labelChip) {
        m_chipLabel->setText(h.chip->text);
        // The icon's colour is fixed when the pixmap is made, so it is tinted here with the same
        // ink as the text beside it.
        m_chipIcon->setPixmap(symbol(h.chip->symbol, 11, ink, devicePixelRatioF()));
        QPalette pal = m_chipLabel->palette();
        pal.setColor(QPalette::WindowText, ink);
        m_chipLabel->setPalette(pal);
        m_chipLabel->setToolTip(h.chip->text);
    }

    m_menu->setIcon(QIcon(symbol(h.menu.symbol, 13, ink, devicePixelRatioF())));
    m_menu->setToolTip(h.menu.tooltip);
    m_menu->setAccessibleName(h.menu.accessibility);
    QMenu* menu = m_menu->menu();
    menu->clear();
    menu->addSection(h.menu.section);
    for (const PaneHeaders::Place& place : h.menu.entries) {
        // Copied because `place` belongs to m_header, which the next refresh() replaces while the
        // action may still be waiting in the menu.
        const int index = place.index;
        menu->addAction(place.title, this, [this, index] {
            if (const auto f = m_binding.move)
                f(index);
        });
    }
    // With no other place to go to, the button stays visible but cannot be opened.
    m_menu->setEnabled(!h.menu.entries.isEmpty());
    // The dot, the label and the background are painted by hand, so no child widget repaints them.
    update();
}

QSize PaneHeaderBar::sizeHint() const
{
    // The 8 added is the layout's 4-pixel margin above and below: a caption 15 pixels high gives
    // max(15, 18) + 8 = 26.
    return {200, std::max(QFontMetrics(TypeScale::caption()).height(), 18) + 8};
}

void PaneHeaderBar::paintEvent(QPaintEvent*)
{
    if (!m_header)
        return;
    const PaneHeaders::Header& h = *m_header;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The accent is blended over the terminal background into an opaque colour, so the result does
    // not depend on what lies behind the bar.
    const QColor back = h.background == u"accent" ? blend(terminalBackground(), accent(this), h.backgroundOpacity)
                                                  : QColor::fromRgbF(float(h.backgroundWhite), float(h.backgroundWhite),
                                                                     float(h.backgroundWhite));
    p.fillRect(rect(), back);
    p.setPen(Qt::NoPen);
    p.setBrush(h.dotColour == u"green" ? green() : gray());
    p.drawEllipse(QRectF(8, height() / 2.0 - 3.5, 7, 7));
    // The title ends before whatever stands at the right: the model chip or
    // menu, else the pane's menu button.
    int right = m_menu->geometry().left();
    // Only visible widgets count, since a hidden one may still report an old position. With the
    // menu button at 270 and a visible chip at 200, right becomes 200 - 6 = 194.
    for (const QWidget* w : {static_cast<const QWidget*>(m_chip), static_cast<const QWidget*>(m_modelMenu)})
        if (w && w->isVisible())
            right = std::min(right, w->geometry().left());
    right -= 6;
    const QFont f = TypeScale::caption(h.bold ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(f);
    // The text starts at 21: 8 of margin, 7 of dot and 6 of gap. With right at 194 it gets 173
    // pixels; in a bar too narrow for any text the width stops at 0 instead of going negative.
    const QRectF label(8 + 7 + 6, 0, std::max(0, right - (8 + 7 + 6)), height());
    p.setFont(f);
    p.setPen(alpha(Qt::white, h.textOpacity));
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(h.label, Qt::ElideMiddle, int(label.width())));
}

QPointF PaneHeaderBar::inSpace(const QPointF& global) const
{
    // Drag points are reported in the grid's coordinates. Until a binding names the grid, the
    // window stands in for it.
    QWidget* space = m_binding.space ? m_binding.space : window();
    return space->mapFromGlobal(global);
}

void PaneHeaderBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The mouse grab keeps moves and the release coming here when the pointer is over other panes.
    // The keyboard grab brings Escape to keyPressEvent() even though the focus may be in a
    // terminal. Both must be given back when the press ends, which mouseReleaseEvent() and
    // abandon() do.
    grabMouse(Qt::ClosedHandCursor);
    grabKeyboard();
    m_drag.changed(inSpace(event->globalPosition()));
}

void PaneHeaderBar::mouseMoveEvent(QMouseEvent* event)
{
    // After Escape the button can still be held down, and the moves that follow must not start the
    // drag again.
    if (m_drag.pressing)
        m_drag.changed(inSpace(event->globalPosition()));
}

void PaneHeaderBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A release that follows an abandoned press ends here: the grabs were already given back and
    // no drop may happen.
    if (event->button() != Qt::LeftButton || !m_drag.pressing)
        return;
    // The grabs go before the drag is ended, so that the drop callback runs with mouse and
    // keyboard free.
    releaseMouse();
    releaseKeyboard();
    // The drop may re-lay the grid out; this bar stays (it is kept by terminal).
    m_drag.ended(inSpace(event->globalPosition()));
}

void PaneHeaderBar::abandon()
{
    // Does nothing unless a press is under way, so the hide, deactivation and Escape paths, and
    // the grid, can call it without checking first.
    if (!m_drag.pressing)
        return;
    releaseMouse();
    releaseKeyboard();
    // Ends the press as an interruption and not through ended(), which is the path of a real
    // release.
    m_drag.interrupted();
}

void PaneHeaderBar::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only during a press; otherwise it goes on to the base class like any
    // other key.
    if (event->key() == Qt::Key_Escape && m_drag.pressing) {
        abandon();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaneHeaderBar::hideEvent(QHideEvent* event)
{
    // The bar can be hidden in the middle of a press, for instance when bind() of the pane finds
    // the grid no longer split. The drag is then cancelled, because its release could no longer be
    // handled here.
    abandon();
    QWidget::hideEvent(event);
}

bool PaneHeaderBar::event(QEvent* event)
{
    // The window lost the pointer and keyboard: the grab is gone.
    if (event->type() == QEvent::WindowDeactivate)
        abandon();
    return QWidget::event(event);
}

// ---- pane ----

TerminalPaneView::TerminalPaneView(Store& store, TerminalWorkspace& workspace, TerminalSession* term, QWidget* parent)
    : QWidget(parent), m_store(store), m_term(term)
{
    // Three rows: the header, the terminal and the ended bar. Only the terminal has a stretch, so
    // it takes the room the other two leave when they are hidden.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PaneHeaderBar(store, workspace, term, this);
    // Hidden until bind() reports a split grid.
    m_header->hide();
    column->addWidget(m_header);

    auto* back = new Fill([](const QWidget*) { return terminalBackground(); }, this);
    auto* backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(4, 0, 0, 0);
    // The focus callback looks up m_binding when it is called, so it can be handed over before the
    // first bind(), while the binding is still empty.
    m_host = new TerminalHost(
        term,
        [this] {
            // A copy: the call may bind this view anew.
            if (const auto f = m_binding.focus)
                f();
        },
        back);
    backRow->addWidget(m_host);
    column->addWidget(back, 1);

    m_ended = new Fill([](const QWidget* w) { return barMaterial(w); }, this);
    auto* endedRow = new QHBoxLayout(m_ended);
    endedRow->setContentsMargins(8, 8, 8, 8);
    endedRow->setSpacing(8);
    const std::optional<PaneHeaders::EndedBar> texts = [&] {
        // The texts of the bar, whatever the terminal's state now.
        PaneHeaders::EndedBar b;
        b.text = QStringLiteral("Terminal cerrada");
        b.reopen = QStringLiteral("Volver a abrir");
        b.reopenSymbol = QStringLiteral("arrow.clockwise");
        b.remove = QStringLiteral("Quitar");
        return std::optional(b);
    }();
    auto* closed = new QLabel(texts->text, m_ended);
    closed->setTextFormat(Qt::PlainText);
    closed->setFont(TypeScale::caption());
    closed->setForegroundRole(QPalette::PlaceholderText);
    endedRow->addWidget(closed);
    endedRow->addStretch(1);
    m_reopen = new QPushButton(Symbols::icon(texts->reopenSymbol), texts->reopen, m_ended);
    m_remove = new QPushButton(texts->remove, m_ended);
    for (QPushButton* b : {m_reopen, m_remove}) {
        b->setFont(TypeScale::caption());
        endedRow->addWidget(b);
    }
    // Both act on the terminal only while a window still holds it.
    connect(m_reopen, &QPushButton::clicked, this, [this] {
        if (m_term && m_store.owner(m_term))
            PaneHeaders::reopen(m_store, m_term);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_term && m_store.owner(m_term))
            PaneHeaders::remove(m_store, m_term);
    });
    column->addWidget(m_ended);
    if (term)
        connect(term, &TerminalSession::runningChanged, this, &TerminalPaneView::refreshEnded);
    // Called once directly, because the process may have ended before this pane was made and
    // runningChanged would not tell of it again.
    refreshEnded();
}

void TerminalPaneView::bind(const PaneBinding& binding)
{
    m_binding = binding;
    // Visibility comes before the header's own bind(). If this hides a header that is being
    // pressed, its hideEvent() cancels the drag through the binding the drag began with, not the
    // new one.
    m_header->setVisible(binding.split);
    m_header->bind(binding);
    m_host->update([this] {
        // A copy: the call may bind this view anew.
        if (const auto f = m_binding.focus)
            f();
    });
}

void TerminalPaneView::refreshEnded()
{
    // Shown only while the terminal exists and PaneHeaders has an ended bar for it. Once m_term is
    // null the bar is hidden, as its buttons would have nothing to act on.
    m_ended->setVisible(m_term && PaneHeaders::endedBar(*m_term).has_value());
}
