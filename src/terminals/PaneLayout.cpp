// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/PaneLayout.h"

#include <algorithm>

#include "base/L10n.h"

namespace {

std::optional<int> firstEmpty(const QList<std::optional<QUuid>>& panes)
{
    for (int i = 0; i < panes.size(); ++i) {
        if (!panes[i])
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<QUuid> PaneLayout::focused() const
{
    if (focus < 0 || focus >= paneSlots.size())
        return std::nullopt;
    return paneSlots[focus];
}

std::optional<int> PaneLayout::slotOf(const QUuid& id) const
{
    for (int i = 0; i < paneSlots.size(); ++i) {
        if (paneSlots[i] == id)
            return i;
    }
    return std::nullopt;
}

void PaneLayout::show(const QUuid& id, bool preferEmpty)
{
    if (const auto at = slotOf(id)) {
        focus = *at;
        return;
    }
    if (focus < 0 || focus >= paneSlots.size())
        return; // not a layout the operations make; leave it rather than write outside it
    if (preferEmpty && paneSlots[focus]) {
        if (const auto empty = firstEmpty(paneSlots))
            focus = *empty;
    }
    // Whatever the pane showed stays a tab, hidden.
    paneSlots[focus] = id;
}

void PaneLayout::showNew(const QUuid& id)
{
    if (const auto at = slotOf(id)) {
        focus = *at;
        return;
    }
    if ((count == 2 || count == 3) && !firstEmpty(paneSlots)) {
        paneSlots.append(id);
        count += 1;
        focus = int(paneSlots.size()) - 1;
        return;
    }
    show(id, true);
}

void PaneLayout::showInSplit(const QUuid& id)
{
    if (const auto at = slotOf(id)) {
        focus = *at;
        return;
    }
    if (count == 1)
        setCount(2, {});
    if (const auto empty = firstEmpty(paneSlots)) {
        paneSlots[*empty] = id;
        focus = *empty;
    } else if (count <= 3) {
        paneSlots.append(id);
        count += 1;
        focus = int(paneSlots.size()) - 1;
    } else {
        const int f = (focus + 1) % 4;
        if (f < 0 || f >= paneSlots.size())
            return;
        paneSlots[f] = id;
        focus = f;
    }
}

void PaneLayout::setCount(int n, const QList<QUuid>& open)
{
    const int c = std::clamp(n, 1, 4);
    const std::optional<QUuid> f = focused();

    QList<QUuid> shown;
    for (const auto& pane : paneSlots) {
        if (pane)
            shown.append(*pane);
    }

    if (c < shown.size() && f) {
        const qsizetype at = shown.indexOf(*f);
        QList<QUuid> kept;
        for (const QUuid& id : shown) {
            if (id != *f && kept.size() < c - 1)
                kept.append(id);
        }
        kept.insert(std::min(at, kept.size()), *f);
        shown = kept;
    }

    // Hidden tabs fill new panes in tab order. A uid listed twice in `open`
    // is placed once: a terminal is never shown in two panes.
    for (const QUuid& id : open) {
        if (shown.size() >= c)
            break;
        if (!shown.contains(id))
            shown.append(id);
    }

    count = c;
    paneSlots.clear();
    for (int i = 0; i < c; ++i)
        paneSlots.append(i < shown.size() ? std::optional<QUuid>(shown[i]) : std::nullopt);
    focus = 0;
    if (f) {
        if (const auto at = slotOf(*f))
            focus = *at;
    }
}

void PaneLayout::remove(const QUuid& id, const QList<QUuid>& open)
{
    const auto at = slotOf(id);
    if (!at)
        return;
    if (count >= 2) {
        removeView(*at);
        return;
    }
    std::optional<QUuid> next;
    for (const QUuid& candidate : open) {
        if (candidate != id && !slotOf(candidate)) {
            next = candidate;
            break;
        }
    }
    paneSlots[*at] = next;
}

void PaneLayout::removeView(int at)
{
    if (count < 2 || at < 0 || at >= paneSlots.size())
        return;
    paneSlots.removeAt(at);
    count -= 1;
    if (at < focus)
        focus -= 1;
    else
        focus = std::min(focus, count - 1);
}

void PaneLayout::swap(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= paneSlots.size() || b >= paneSlots.size())
        return;
    paneSlots.swapItemsAt(a, b);
    focus = paneSlots[b] ? b : a;
}

void PaneLayout::replace(const QUuid& old, const QUuid& now)
{
    const auto at = slotOf(old);
    if (!at)
        return;
    // A terminal that some other pane already shows leaves that pane: one
    // terminal view cannot sit in two panes.
    for (int i = 0; i < paneSlots.size(); ++i) {
        if (i != *at && paneSlots[i] == now)
            paneSlots[i] = std::nullopt;
    }
    paneSlots[*at] = now;
    focus = *at;
}

std::optional<int> PaneLayout::slotAt(QPointF point, QSizeF size, int count)
{
    const double x = point.x(), y = point.y();
    const double width = size.width(), height = size.height();
    if (!(width > 0 && height > 0 && x >= 0 && x < width && y >= 0 && y < height))
        return std::nullopt;
    const int right = x >= width * 0.5 ? 1 : 0;
    const int bottom = y >= height * 0.5 ? 1 : 0;
    switch (count) {
    case 4:
        return right + 2 * bottom;
    case 3:
        return bottom ? 2 : right;
    case 2:
        return right;
    default:
        return 0;
    }
}

QStringList PaneLayout::placeNames(int count)
{
    switch (count) {
    case 4:
        return {tr_("Arriba a la izquierda"), tr_("Arriba a la derecha"), tr_("Abajo a la izquierda"),
                tr_("Abajo a la derecha")};
    case 3:
        return {tr_("Arriba a la izquierda"), tr_("Arriba a la derecha"), tr_("Abajo")};
    case 2:
        return {tr_("Izquierda"), tr_("Derecha")};
    default:
        return {};
    }
}
