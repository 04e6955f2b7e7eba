// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaneChecks.h"

#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

#include "selftest/SelfTestRun.h"
#include "terminals/PaneLayout.h"
#include "workspace/FileNode.h"
#include "window/WindowRules.h"

namespace {

using Slots = QList<std::optional<QUuid>>;

bool contains(const PaneLayout& layout, const QUuid& id)
{
    return layout.paneSlots.contains(std::optional<QUuid>(id));
}

} // namespace

void PaneChecks::layouts(const SelfTestRun& run)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid c = QUuid::createUuid();
    const QUuid d = QUuid::createUuid();
    const QUuid e = QUuid::createUuid();
    const std::optional<QUuid> none;

    PaneLayout l1;
    l1.show(a, true);
    l1.show(b, true);
    run.check(QStringLiteral("terminal: con una vista, la pestaña nueva reemplaza a la visible"),
              l1.paneSlots == Slots{b} && l1.focus == 0);
    l1.setCount(2, {a, b});
    run.check(QStringLiteral("terminal: al dividir en 2 aparece otra pestaña abierta al lado"),
              l1.paneSlots == Slots{b, a} && l1.focused() == b);
    l1.setCount(4, {a, b, c});
    run.check(QStringLiteral("terminal: en 4 vistas las sobrantes quedan libres"),
              l1.paneSlots == Slots{b, a, c, none} && l1.focused() == b);
    l1.show(d, true);
    run.check(QStringLiteral("terminal: una pestaña nueva ocupa la vista libre"),
              l1.focus == 3 && l1.paneSlots == Slots{b, a, c, d});
    l1.show(a, false);
    run.check(QStringLiteral("terminal: pulsar una pestaña visible solo la enfoca"),
              l1.focus == 1 && l1.paneSlots == Slots{b, a, c, d});
    l1.show(e, false);
    run.check(QStringLiteral("terminal: pulsar una pestaña oculta la pone en la vista enfocada"),
              l1.focus == 1 && l1.paneSlots == Slots{b, e, c, d});
    l1.focus = 3;
    l1.setCount(2, {a, b, c, d, e});
    run.check(QStringLiteral("terminal: al reducir vistas no se pierde la enfocada"),
              l1.count == 2 && l1.focused() == d && contains(l1, b));
    l1.remove(d, {a, b, c, e});
    run.check(QStringLiteral("terminal: al cerrar la pestaña de una de dos vistas queda una sola vista"),
              l1.count == 1 && !contains(l1, d));

    PaneLayout l2;
    l2.show(a, true);
    l2.showInSplit(b);
    run.check(
        QStringLiteral("terminal: abrir en dividida con una sola vista la parte en 2 y deja la actual a la izquierda"),
        l2.count == 2 && l2.paneSlots == Slots{a, b} && l2.focused() == b);
    l2.showInSplit(c);
    run.check(QStringLiteral("terminal: con las vistas llenas, abrir en dividida agrega la vista 3"),
              l2.count == 3 && l2.paneSlots == Slots{a, b, c} && l2.focused() == c);
    l2.showInSplit(b);
    run.check(QStringLiteral("terminal: si ya está a la vista solo se enfoca"),
              l2.paneSlots == Slots{a, b, c} && l2.focused() == b);

    PaneLayout l3;
    l3.show(a, true);
    l3.setCount(2, {a, b});
    l3.showNew(c);
    run.check(QStringLiteral("terminal: con 2 vistas llenas, una terminal nueva crea la vista 3"),
              l3.count == 3 && l3.paneSlots == Slots{a, b, c} && l3.focused() == c);
    l3.showNew(d);
    run.check(QStringLiteral("terminal: con 3 vistas llenas, una nueva crea la vista 4"),
              l3.count == 4 && l3.paneSlots == Slots{a, b, c, d} && l3.focused() == d);

    PaneLayout l4;
    l4.show(a, true);
    l4.showNew(b);
    run.check(
        QStringLiteral("terminal: con una sola vista, la nueva reemplaza a la visible (la otra queda en su pestaña)"),
        l4.count == 1 && l4.paneSlots == Slots{b});

    {
        // Four full panes take no fifth: a further terminal replaces one.
        PaneLayout full;
        full.show(a, true);
        full.setCount(9, {a, b, c, d, e});
        full.showNew(e);
        full.showInSplit(QUuid::createUuid());
        run.check(QStringLiteral("terminal: el máximo son 4 terminales a la vez"),
                  full.count == 4 && full.paneSlots.size() == 4);
    }

    PaneLayout l5;
    l5.show(a, true);
    l5.setCount(2, {a, b});
    l5.showNew(c);
    l5.showNew(d);
    l5.remove(b, {});
    run.check(QStringLiteral("terminal: al cerrar una de 4 queda la forma de 3 con las demás en su orden"),
              l5.count == 3 && l5.paneSlots == Slots{a, c, d});
    l5.remove(a, {});
    run.check(QStringLiteral("terminal: de 3 pasa a 2"), l5.count == 2 && l5.paneSlots == Slots{c, d});
    l5.remove(d, {});
    run.check(QStringLiteral("terminal: de 2 pasa a 1 y queda la que sigue abierta"),
              l5.count == 1 && l5.paneSlots == Slots{c} && l5.focused() == c);

    PaneLayout l6;
    l6.show(a, true);
    l6.setCount(3, {a});
    l6.removeView(2);
    run.check(QStringLiteral("terminal: cerrar una vista libre quita solo esa vista"),
              l6.count == 2 && l6.paneSlots == Slots{a, none});
    l6.removeView(1);
    l6.removeView(0);
    run.check(QStringLiteral("terminal: nunca queda menos de una vista"), l6.count == 1);

    PaneLayout l7;
    l7.show(a, true);
    l7.setCount(4, {a, b, c, d});
    l7.focus = 0;
    l7.swap(0, 3);
    run.check(QStringLiteral("terminal: se intercambian dos vistas y el foco sigue a la movida"),
              l7.paneSlots == Slots{d, b, c, a} && l7.focused() == a);

    PaneLayout l8;
    l8.show(a, true);
    l8.setCount(3, {a, b});
    l8.swap(0, 2);
    run.check(QStringLiteral("terminal: una terminal se puede pasar a una vista libre"),
              l8.paneSlots == Slots{none, b, a} && l8.focused() == a);
    {
        const PaneLayout before = l8;
        l8.swap(2, 2);
        l8.swap(0, 9);
        l8.swap(-1, 0);
        run.check(QStringLiteral("terminal: mover a su mismo lugar o fuera no cambia nada"),
                  l8.count == before.count && l8.paneSlots == before.paneSlots && l8.focus == before.focus);
    }

    {
        const QSizeF area(200, 100);
        struct Hit
        {
            int count;
            QPointF point;
            std::optional<int> pane;
        };
        const Hit hits[] = {
            {2, {10, 10}, 0},  {2, {150, 90}, 1},           {3, {10, 10}, 0},
            {3, {150, 10}, 1}, {3, {150, 90}, 2},           {4, {10, 90}, 2},
            {4, {150, 90}, 3}, {4, {-1, 10}, std::nullopt}, {4, {10, 100}, std::nullopt},
        };
        bool ok = true;
        for (const Hit& hit : hits) {
            if (PaneLayout::slotAt(hit.point, area, hit.count) != hit.pane) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral("terminal: al soltar se reconoce la vista (2, 3, 4 y fuera)"), ok);
    }
    run.check(QStringLiteral("terminal: hay un nombre por cada lugar"), PaneLayout::placeNames(2).size() == 2
                                                                            && PaneLayout::placeNames(3).size() == 3
                                                                            && PaneLayout::placeNames(4).size() == 4);

    // One window per connected screen: each screen's window takes the
    // lowest free number, so as many screens give as many distinct numbers.
    {
        QList<int> used;
        for (int screen = 0; screen < 3; ++screen)
            used.append(WindowRules::nextNumber(used));
        run.check(QStringLiteral("ventanas: una por pantalla conectada"), used == QList<int>{1, 2, 3});
    }
    run.check(QStringLiteral("ventanas: se reutiliza el número libre más bajo"),
              WindowRules::nextNumber({1, 3}) == 2 && WindowRules::nextNumber({1, 2}) == 3);

    {
        l1.setCount(1, {a});
        bool ok = false;
        if (const std::optional<QUuid> t = l1.focused()) {
            l1.remove(*t, {});
            ok = l1.paneSlots == Slots{none};
        }
        run.check(QStringLiteral("terminal: sin pestañas queda la vista libre"), ok);
    }
}

namespace {

// The first broken rule of a layout and its open tabs, or nothing.
std::optional<QString> brokenRule(const PaneLayout& layout, const QList<QUuid>& open)
{
    if (layout.count < 1 || layout.count > 4)
        return QStringLiteral("vistas ") + QString::number(layout.count);
    if (layout.paneSlots.size() != layout.count)
        return QStringLiteral("huecos ") + QString::number(layout.paneSlots.size()) + QStringLiteral(" ≠ vistas ")
               + QString::number(layout.count);
    if (layout.focus < 0 || layout.focus >= layout.count)
        return QStringLiteral("foco ") + QString::number(layout.focus);
    QSet<QUuid> shown;
    for (const std::optional<QUuid>& slot : layout.paneSlots) {
        if (!slot)
            continue;
        if (shown.contains(*slot))
            return QStringLiteral("pestaña repetida");
        shown.insert(*slot);
    }
    for (const QUuid& id : std::as_const(shown))
        if (!open.contains(id))
            return QStringLiteral("vista con pestaña cerrada");
    if (open.size() > 4)
        return QStringLiteral("más de 4 pestañas");
    return std::nullopt;
}

} // namespace

void PaneChecks::randomOperations(const SelfTestRun& run)
{
    QRandomGenerator* random = QRandomGenerator::global();
    const auto below = [random](int n) { return int(random->bounded(n)); };
    const auto bit = [random] { return (random->generate64() & 0x20000) != 0; };
    PaneLayout layout;
    QList<QUuid> open;
    std::optional<QString> failure;
    const auto verify = [&](const QString& label) {
        if (failure)
            return;
        if (const std::optional<QString> broken = brokenRule(layout, open))
            failure = label + QStringLiteral(": ") + *broken;
    };
    const auto pick = [&]() -> std::optional<QUuid> {
        if (open.isEmpty())
            return std::nullopt;
        return open.at(below(int(open.size())));
    };

    for (int step = 0; step < 20000 && !failure; ++step) {
        switch (below(8)) {
        case 0:
        case 1: {
            if (open.size() >= 4)
                break;
            const QUuid t = QUuid::createUuid();
            open.append(t);
            if (bit())
                layout.showInSplit(t);
            else
                layout.showNew(t);
            if (!layout.slotOf(t))
                failure = QStringLiteral("pestaña nueva sin vista");
            verify(QStringLiteral("abrir"));
            break;
        }
        case 2: {
            const std::optional<QUuid> t = pick();
            if (!t)
                break;
            open.removeAll(*t);
            layout.remove(*t, open);
            verify(QStringLiteral("cerrar"));
            break;
        }
        case 3: {
            const std::optional<QUuid> t = pick();
            if (!t)
                break;
            layout.show(*t, !bit());
            if (!layout.slotOf(*t))
                failure = QStringLiteral("show sin vista");
            verify(QStringLiteral("mostrar"));
            break;
        }
        case 4:
            layout.setCount(below(6), open);
            verify(QStringLiteral("dividir"));
            break;
        case 5:
            layout.removeView(below(6) - 1);
            verify(QStringLiteral("cerrar vista"));
            break;
        case 6: {
            const int a = below(6) - 1;
            const int b = below(6) - 1;
            layout.swap(a, b);
            verify(QStringLiteral("mover"));
            break;
        }
        default: {
            const std::optional<QUuid> t = pick();
            if (!t || !layout.slotOf(*t))
                break;
            const QUuid u = QUuid::createUuid();
            open.removeAll(*t);
            open.append(u);
            layout.replace(*t, u);
            verify(QStringLiteral("reemplazar"));
            break;
        }
        }
    }
    run.check(QStringLiteral("vistas: 20.000 operaciones al azar respetan las reglas"), !failure,
              failure.value_or(QString()));
}

void PaneChecks::fileTree(const SelfTestRun& run)
{
    int budget = 100;
    bool found = false;
    for (const FileNode& node : FileNode::load(run.versions, 0, budget))
        found = found || node.name == QStringLiteral("app.py");
    run.check(QStringLiteral("árbol de archivos"), found);
}
