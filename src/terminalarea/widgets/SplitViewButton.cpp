// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/SplitViewButton.h"

#include <QHBoxLayout>
#include <QPainter>

#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "terminals/LayoutChooser.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/LayoutGlyph.h"
#include "ui/widgets/TypeScale.h"

// Shows the workspace's pane arrangement as an icon and opens a popover to choose another.
// refresh() runs once at construction and again on each layoutChanged, asking LayoutChooser for
// the state each time, so the button itself remembers only the glyph number it last drew. A click
// goes to togglePopover(), which builds one LayoutChoiceButton per choice from the workspace as it
// is at that moment. Picking one closes the popover and passes its pane count to
// LayoutChooser::choose; the icon then changes only when layoutChanged arrives.
SplitViewButton::SplitViewButton(TerminalWorkspace& workspace, std::function<void()> reveal, QWidget* parent)
    : StyledButton(ButtonStyle::BlueIconButtonStyle, parent), m_workspace(workspace), m_reveal(std::move(reveal))
{
    const LayoutChooser::Button b = LayoutChooser::button(workspace);
    setToolTip(b.help);
    setAccessibleName(b.accessibility);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &SplitViewButton::togglePopover);
    connect(&workspace, &TerminalWorkspace::layoutChanged, this, &SplitViewButton::refresh);
    refresh();
}

void SplitViewButton::refresh()
{
    const LayoutChooser::Button b = LayoutChooser::button(m_workspace);
    setActive(b.active);
    // The active state is set before this return because it can change while the icon does not:
    // one pane and two panes share the two-pane icon. m_glyph starts at 0, so the first call draws
    // for any other count.
    if (b.glyphCount == m_glyph)
        return;
    m_glyph = b.glyphCount;
    // The look tints the icon; it is drawn once per arrangement.
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in physical pixels and then given the ratio, so the painting below works
    // in logical pixels. At a ratio of 2 it has twice the pixels each way and the glyph stays
    // sharp.
    QPixmap pixmap(QSize(int(LayoutChooser::kButtonIconWidth * dpr), int(LayoutChooser::kButtonIconHeight * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    LayoutGlyph::paint(p, m_glyph, QRectF(0, 0, LayoutChooser::kButtonIconWidth, LayoutChooser::kButtonIconHeight),
                       Qt::black);
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    setIcon(QIcon(pixmap));
    setIconSize(QSize(int(LayoutChooser::kButtonIconWidth), int(LayoutChooser::kButtonIconHeight)));
}

void SplitViewButton::togglePopover()
{
    // m_popover is a QPointer and turns null by itself when the panel is deleted, after which a
    // click builds a new one.
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto* panel = new PopoverPanel(this);
    m_popover = panel;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    for (const LayoutChooser::Choice& c : LayoutChooser::choices(m_workspace)) {
        auto* choice = new LayoutChoiceButton(c.count, c.caption, c.current, row);
        choice->setAccessibleName(c.accessibility);
        // The count is copied because the lambda runs long after the loop variable is gone.
        const int n = c.count;
        connect(choice, &QAbstractButton::clicked, this, [this, n] {
            if (m_popover)
                m_popover->close();
            // An empty m_reveal is replaced by a function that does nothing, so the callee gets
            // one it can call.
            LayoutChooser::choose(
                m_workspace, n, m_reveal ? m_reveal : [] {});
        });
        layout->addWidget(choice);
    }
    panel->open(row);
}

LayoutChoiceButton::LayoutChoiceButton(int count, const QString& caption, bool current, QWidget* parent)
    : QAbstractButton(parent), m_count(count), m_current(current)
{
    setText(caption);
    setFixedSize(56, 62);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void LayoutChoiceButton::paintEvent(QPaintEvent*)
{
    using namespace TerminalAreaLook;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_current ? accent(this) : primary(this);
    if (m_current) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(accent(this), 0.18));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(alpha(accent(this), 0.6), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel line inside the widget instead of half over its
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    // A 40 × 32 icon and the caption, 6 apart, centred in the 56 × 62 label.
    const QFont f = TypeScale::caption();
    const int textHeight = QFontMetrics(f).height();
    // With a caption 14 pixels high, top is (62 - (32 + 6 + 14)) / 2 = 5: the icon spans 5 to 37
    // and the text 43 to 57.
    const double top = (height() - (LayoutChooser::kChoiceIconHeight + 6 + textHeight)) / 2.0;
    const QRectF icon((width() - LayoutChooser::kChoiceIconWidth) / 2.0, top, LayoutChooser::kChoiceIconWidth,
                      LayoutChooser::kChoiceIconHeight);
    LayoutGlyph::paint(p, m_count, icon, colour);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, icon.bottom() + 6, width(), textHeight), Qt::AlignCenter, text());
}
