// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/LayoutChooser.h"

#include "base/L10n.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalWorkspace.h"

LayoutChooser::Glyph LayoutChooser::glyph(int count, const QRectF& rect)
{
    Glyph g;
    g.frame = rect;
    g.cornerRadius = 0.18 * rect.height();
    const QPointF top((rect.left() + rect.right()) / 2, rect.top());
    const QPointF bottom(top.x(), rect.bottom());
    const QPointF left(rect.left(), (rect.top() + rect.bottom()) / 2);
    const QPointF right(rect.right(), left.y());
    switch (count) {
    case 2:
        g.lines = {QLineF(top, bottom)};
        break;
    case 3:
        g.lines = {QLineF(top, rect.center()), QLineF(left, right)};
        break;
    case 4:
        g.lines = {QLineF(top, bottom), QLineF(left, right)};
        break;
    default:
        break;
    }
    return g;
}

LayoutChooser::Button LayoutChooser::button(const TerminalWorkspace& workspace)
{
    const int count = workspace.layout().count;
    Button b;
    b.glyphCount = count == 3 || count == 4 ? count : 2;
    b.active = count > 1;
    b.help = tr_("Dividir la terminal en 2, 3 o 4 vistas");
    b.accessibility = tr_("Vistas de la terminal");
    return b;
}

QList<LayoutChooser::Choice> LayoutChooser::choices(const TerminalWorkspace& workspace)
{
    QList<Choice> list;
    for (int n = 1; n <= 4; ++n) {
        Choice c;
        c.count = n;
        c.caption = n == 1 ? tr_("Una") : QString::number(n);
        c.accessibility = n == 1 ? tr_("Una vista") : tr_("%1 vistas").arg(n);
        c.current = n == workspace.layout().count;
        list << c;
    }
    return list;
}

void LayoutChooser::choose(TerminalWorkspace& workspace, int count, const std::function<void()>& reveal)
{
    const QList<QUuid> open = workspace.uids();
    workspace.changeLayout([&](PaneLayout& layout) { layout.setCount(count, open); });
    if (reveal)
        reveal();
}
