// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "terminals/PaneLayout.h"

namespace {

// Terminals are written as letters: "b a c -" is four panes showing b, a
// and c, and an empty one.
QUuid id(char letter)
{
    return QUuid::createUuidV5(QUuid(), QByteArray(1, letter));
}

QList<QUuid> ids(const char* letters)
{
    QList<QUuid> out;
    for (const char* p = letters; *p; ++p) {
        if (*p != ' ')
            out.append(id(*p));
    }
    return out;
}

PaneLayout layout(const char* panes, int focus)
{
    PaneLayout l;
    l.paneSlots.clear();
    for (const char* p = panes; *p; ++p) {
        if (*p == ' ')
            continue;
        l.paneSlots.append(*p == '-' ? std::nullopt : std::optional<QUuid>(id(*p)));
    }
    l.count = int(l.paneSlots.size());
    l.focus = focus;
    return l;
}

std::string describe(const PaneLayout& l)
{
    std::string out = "count " + std::to_string(l.count) + " [";
    for (const auto& pane : l.paneSlots) {
        char letter = '?';
        if (!pane)
            letter = '-';
        for (char c = 'a'; c <= 'z' && pane; ++c) {
            if (id(c) == *pane)
                letter = c;
        }
        out += letter;
    }
    return out + "] focus " + std::to_string(l.focus);
}

using Op = std::function<void(PaneLayout&)>;

struct Step
{
    Op op;
    const char* panes;
    int focus;
};

struct Sequence
{
    const char* name;
    const char* panes;
    int focus;
    std::vector<Step> steps;
};

Op show(char c, bool preferEmpty)
{
    return [=](PaneLayout& l) { l.show(id(c), preferEmpty); };
}
Op showNew(char c)
{
    return [=](PaneLayout& l) { l.showNew(id(c)); };
}
Op split(char c)
{
    return [=](PaneLayout& l) { l.showInSplit(id(c)); };
}
Op setCount(int n, const char* open)
{
    return [=](PaneLayout& l) { l.setCount(n, ids(open)); };
}
Op removeId(char c, const char* open)
{
    return [=](PaneLayout& l) { l.remove(id(c), ids(open)); };
}
Op removeView(int at)
{
    return [=](PaneLayout& l) { l.removeView(at); };
}
Op swapPanes(int a, int b)
{
    return [=](PaneLayout& l) { l.swap(a, b); };
}
Op replaceId(char old, char now)
{
    return [=](PaneLayout& l) { l.replace(id(old), id(now)); };
}

} // namespace

TEST(PaneLayout, InitialLayoutIsOneEmptyFocusedPane)
{
    const PaneLayout l;
    EXPECT_EQ(l, layout("-", 0));
    EXPECT_EQ(l.focused(), std::nullopt);
    EXPECT_EQ(layout("a b", 1).focused(), id('b'));
    EXPECT_EQ(layout("a b", 1).slotOf(id('a')), 0);
    EXPECT_EQ(layout("a b", 1).slotOf(id('c')), std::nullopt);
}

TEST(PaneLayout, Sequences)
{
    const std::vector<Sequence> sequences = {
        {"showing into one pane replaces its terminal", "a", 0, {{show('b', true), "b", 0}}},
        {"growing keeps the focused terminal and fills with hidden tabs",
         "b",
         0,
         {{setCount(2, "ab"), "b a", 0}, {setCount(4, "abc"), "b a c -", 0}, {show('d', true), "b a c d", 3}}},
        {"a click on a visible tab only focuses it, on a hidden one takes the focused pane",
         "b a c d",
         0,
         {{show('a', false), "b a c d", 1}, {show('e', false), "b e c d", 1}}},
        {"the focused terminal survives a reduction", "b e c d", 3, {{setCount(2, "abcde"), "b d", 1}}},
        {"reducing keeps the focused terminal at its relative place", "a b c d", 1, {{setCount(3, ""), "a b c", 1}}},
        {"reducing to one pane keeps only the focused terminal", "a b c d", 2, {{setCount(1, "abcd"), "c", 0}}},
        {"reducing without a focused terminal keeps the first panes", "- a b c", 0, {{setCount(2, "abc"), "a b", 0}}},
        {"non-empty panes close up to the front", "- a - b", 3, {{setCount(4, ""), "a b - -", 1}}},
        {"a pane count outside one to four is clamped",
         "a b",
         0,
         {{setCount(0, "ab"), "a", 0}, {setCount(9, "abc"), "a b c -", 0}}},
        {"a tab listed twice fills one pane", "a", 0, {{setCount(4, "abbac"), "a b c -", 0}}},
        {"showNew: two full panes become three, three become four, four replace the focused",
         "a b",
         0,
         {{showNew('c'), "a b c", 2},
          {showNew('d'), "a b c d", 3},
          {show('b', false), "a b c d", 1},
          {showNew('e'), "a e c d", 1}}},
        {"showNew: one pane keeps one", "a", 0, {{showNew('b'), "b", 0}}},
        {"showNew: an empty pane receives it, the focused one first",
         "a - -",
         2,
         {{showNew('b'), "a - b", 2}, {showNew('c'), "a c b", 1}}},
        {"showNew of a visible terminal only focuses it", "a b c", 2, {{showNew('a'), "a b c", 0}}},
        {"showInSplit: one pane becomes two, two gain a third",
         "a",
         0,
         {{split('b'), "a b", 1}, {split('c'), "a b c", 2}, {split('a'), "a b c", 0}}},
        {"showInSplit into an empty single pane uses pane 0", "-", 0, {{split('a'), "a -", 0}}},
        {"showInSplit fills the first empty pane", "a - b -", 2, {{split('c'), "a c b -", 1}}},
        {"showInSplit with four full panes takes the pane after the focused one",
         "a b c d",
         3,
         {{split('e'), "e b c d", 0}, {split('f'), "e f c d", 1}}},
        {"closing terminals shrinks the layout down to one pane, then refills it",
         "a b c d",
         0,
         {{removeId('b', "acd"), "a c d", 0},
          {removeId('c', "ad"), "a d", 0},
          {removeId('a', "de"), "d", 0},
          {removeId('d', "de"), "e", 0},
          {removeId('e', ""), "-", 0}}},
        {"closing a hidden terminal changes nothing", "a b", 1, {{removeId('c', "ab"), "a b", 1}}},
        {"with one pane the next open tab not already shown comes in", "a", 0, {{removeId('a', "ab"), "b", 0}}},
        {"removeView on an empty pane removes only that pane; one pane stays",
         "a - b",
         2,
         {{removeView(1), "a b", 1}, {removeView(0), "b", 0}, {removeView(0), "b", 0}}},
        {"removeView keeps the focus on its terminal or the last pane",
         "a b c",
         1,
         {{removeView(2), "a b", 1}, {removeView(1), "a", 0}}},
        {"removeView out of range changes nothing", "a b", 1, {{removeView(2), "a b", 1}, {removeView(-1), "a b", 1}}},
        {"swapping two of four full panes exchanges their terminals", "a b c d", 0, {{swapPanes(0, 3), "d b c a", 3}}},
        {"swap moves a terminal and the focus follows it",
         "a b - d",
         0,
         {{swapPanes(0, 3), "d b - a", 3},
          {swapPanes(3, 2), "d b a -", 2},
          {swapPanes(2, 2), "d b a -", 2},
          {swapPanes(0, 9), "d b a -", 2},
          {swapPanes(-1, 0), "d b a -", 2}}},
        {"moving an empty pane gives the focus to the terminal that came back",
         "- b",
         1,
         {{swapPanes(0, 1), "b -", 0}}},
        {"swapping two empty panes leaves the focus on the first", "- - a", 2, {{swapPanes(1, 0), "- - a", 1}}},
        {"replace puts the new terminal where the old was and focuses it",
         "a b",
         0,
         {{replaceId('b', 'x'), "a x", 1}, {replaceId('q', 'y'), "a x", 1}}},
        {"replace with a terminal shown elsewhere moves it", "a b", 1, {{replaceId('a', 'b'), "b -", 0}}},
    };

    for (const Sequence& s : sequences) {
        PaneLayout l = layout(s.panes, s.focus);
        int n = 0;
        for (const Step& step : s.steps) {
            step.op(l);
            ++n;
            EXPECT_EQ(describe(l), describe(layout(step.panes, step.focus))) << s.name << ", step " << n;
        }
    }
}

TEST(PaneLayout, SlotAtPoint)
{
    struct Row
    {
        QPointF point;
        QSizeF size;
        int count;
        std::optional<int> pane;
    };
    const QSizeF area(200, 100);
    const std::vector<Row> rows = {
        {{10, 10}, area, 2, 0},           {{150, 90}, area, 2, 1},    {{10, 10}, area, 3, 0},
        {{150, 10}, area, 3, 1},          {{150, 90}, area, 3, 2},    {{10, 90}, area, 3, 2},
        {{10, 90}, area, 4, 2},           {{150, 90}, area, 4, 3},    {{150, 10}, area, 4, 1},
        {{100, 50}, area, 4, 3},          {{99.9, 49.9}, area, 4, 0}, {{150, 90}, area, 1, 0},
        {{150, 90}, area, 7, 0},          {{-1, 10}, area, 2, {}},    {{10, 100}, area, 2, {}},
        {{200, 10}, area, 4, {}},         {{0, 0}, area, 4, 0},       {{0, 0}, QSizeF(0, 100), 2, {}},
        {{0, 0}, QSizeF(200, -1), 2, {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PaneLayout::slotAt(r.point, r.size, r.count), r.pane)
            << r.point.x() << "," << r.point.y() << " in " << r.size.width() << "x" << r.size.height() << " with "
            << r.count;
    }
}

TEST(PaneLayout, PlaceNames)
{
    EXPECT_EQ(PaneLayout::placeNames(4),
              QStringList({QStringLiteral("Arriba a la izquierda"), QStringLiteral("Arriba a la derecha"),
                           QStringLiteral("Abajo a la izquierda"), QStringLiteral("Abajo a la derecha")}));
    EXPECT_EQ(PaneLayout::placeNames(3), QStringList({QStringLiteral("Arriba a la izquierda"),
                                                      QStringLiteral("Arriba a la derecha"), QStringLiteral("Abajo")}));
    EXPECT_EQ(PaneLayout::placeNames(2), QStringList({QStringLiteral("Izquierda"), QStringLiteral("Derecha")}));
    for (int n : {-1, 0, 1, 5})
        EXPECT_TRUE(PaneLayout::placeNames(n).isEmpty()) << n;
}
