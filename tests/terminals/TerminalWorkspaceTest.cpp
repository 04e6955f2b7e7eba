// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"

namespace {

// A fixed set of terminal objects, never started, named by letter.
class Terminals
{
public:
    TerminalSession* operator()(char letter)
    {
        auto& slot = m_objects[size_t(letter - 'a')];
        if (!slot)
            slot = std::make_unique<TerminalSession>(QString(QChar::fromLatin1(letter)));
        return slot.get();
    }
    void destroy(char letter) { m_objects[size_t(letter - 'a')].reset(); }
    char letterOf(const std::optional<QUuid>& uid) const
    {
        if (!uid)
            return '-';
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (m_objects[i] && m_objects[i]->uid() == *uid)
                return char('a' + i);
        }
        return '?';
    }

private:
    std::array<std::unique_ptr<TerminalSession>, 26> m_objects;
};

// "ab | a b - f1": the tabs, then the panes and the focus.
std::string describe(const TerminalWorkspace& ws, const Terminals& t)
{
    std::string out;
    for (TerminalSession* tab : ws.tabs())
        out += t.letterOf(tab->uid());
    out += " |";
    for (const auto& pane : ws.layout().paneSlots) {
        out += ' ';
        out += t.letterOf(pane);
    }
    return out + " f" + std::to_string(ws.layout().focus);
}

// The six invariants, as text for a failure message; empty when they hold.
std::string broken(const TerminalWorkspace& ws)
{
    const PaneLayout& l = ws.layout();
    if (l.count < 1 || l.count > 4)
        return "count out of 1...4";
    if (l.paneSlots.size() != l.count)
        return "slots do not match count";
    if (l.focus < 0 || l.focus >= l.count)
        return "focus out of range";
    QSet<QUuid> shown;
    for (const auto& pane : l.paneSlots) {
        if (!pane)
            continue;
        if (shown.contains(*pane))
            return "a terminal in two panes";
        shown.insert(*pane);
        if (!ws.tab(*pane))
            return "a pane shows a terminal that is no tab";
    }
    if (ws.tabs().size() > 4)
        return "more than four tabs";
    return {};
}

} // namespace

TEST(TerminalWorkspace, NewWorkspaceIsEmpty)
{
    TerminalWorkspace ws;
    EXPECT_TRUE(ws.tabs().isEmpty());
    EXPECT_EQ(ws.layout(), PaneLayout());
    EXPECT_EQ(ws.focused(), nullptr);
    EXPECT_EQ(ws.tab(std::nullopt), nullptr);
    EXPECT_EQ(ws.tab(QUuid::createUuid()), nullptr);
}

TEST(TerminalWorkspace, Sequences)
{
    struct Step
    {
        const char* op; // add, split, replace, remove, show, count
        char a;
        char b;
        const char* expected;
    };
    struct Sequence
    {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Sequence> sequences = {
        {"a new terminal replaces the single visible one, which stays a tab",
         {{"add", 'a', 0, "a | a f0"}, {"add", 'b', 0, "ab | b f0"}, {"show", 'a', 0, "ab | a f0"}}},
        {"growing, filling an empty pane, focusing and swapping in by clicks",
         {{"add", 'a', 0, "a | a f0"},
          {"add", 'b', 0, "ab | b f0"},
          {"count", 2, 0, "ab | b a f0"},
          {"add", 'c', 0, "abc | b a c f2"},
          {"count", 4, 0, "abc | b a c - f2"},
          {"add", 'd', 0, "abcd | b a c d f3"},
          {"show", 'a', 0, "abcd | b a c d f1"}}},
        {"split beside the current terminal",
         {{"add", 'a', 0, "a | a f0"},
          {"split", 'b', 0, "ab | a b f1"},
          {"split", 'c', 0, "abc | a b c f2"},
          {"show", 'b', 0, "abc | a b c f1"}}},
        {"a replacement keeps the tab position and the pane",
         {{"add", 'a', 0, "a | a f0"},
          {"split", 'b', 0, "ab | a b f1"},
          {"show", 'a', 0, "ab | a b f0"},
          {"replace", 'b', 'c', "ac | a c f1"}}},
        {"a replacement of a hidden tab takes an empty or the focused pane",
         {{"add", 'a', 0, "a | a f0"}, {"add", 'b', 0, "ab | b f0"}, {"replace", 'a', 'c', "cb | c f0"}}},
        {"replacing a terminal that is no tab adds the new one",
         {{"add", 'a', 0, "a | a f0"}, {"split", 'b', 0, "ab | a b f1"}, {"replace", 'z', 'c', "abc | a b c f2"}}},
        {"closing four terminals one by one",
         {{"add", 'a', 0, "a | a f0"},
          {"split", 'b', 0, "ab | a b f1"},
          {"split", 'c', 0, "abc | a b c f2"},
          {"split", 'd', 0, "abcd | a b c d f3"},
          {"remove", 'b', 0, "acd | a c d f2"},
          {"remove", 'c', 0, "ad | a d f1"},
          {"remove", 'd', 0, "a | a f0"},
          {"remove", 'a', 0, " | - f0"}}},
        {"closing the single visible terminal shows the next hidden tab",
         {{"add", 'a', 0, "a | a f0"},
          {"add", 'b', 0, "ab | b f0"},
          {"remove", 'b', 0, "a | a f0"},
          {"remove", 'z', 0, "a | a f0"}}},
        {"show of a terminal that is no tab adds it", {{"add", 'a', 0, "a | a f0"}, {"show", 'b', 0, "ab | b f0"}}},
    };

    for (const Sequence& s : sequences) {
        Terminals t;
        TerminalWorkspace ws;
        int n = 0;
        for (const Step& step : s.steps) {
            const std::string op = step.op;
            if (op == "add")
                ws.add(t(step.a));
            else if (op == "split")
                ws.addInSplit(t(step.a));
            else if (op == "replace")
                ws.replace(t(step.a), t(step.b));
            else if (op == "remove")
                ws.remove(t(step.a));
            else if (op == "show")
                ws.show(t(step.a));
            else if (op == "count")
                ws.changeLayout([&](PaneLayout& l) { l.setCount(step.a, ws.uids()); });
            ++n;
            EXPECT_EQ(describe(ws, t), step.expected) << s.name << ", step " << n << " (" << op << ")";
        }
    }
}

TEST(TerminalWorkspace, FocusedAndTabLookUp)
{
    Terminals t;
    TerminalWorkspace ws;
    ws.add(t('a'));
    ws.addInSplit(t('b'));
    EXPECT_EQ(ws.focused(), t('b'));
    EXPECT_EQ(ws.tab(t('a')->uid()), t('a'));
    ws.changeLayout([](PaneLayout& l) { l.removeView(1); });
    EXPECT_EQ(ws.focused(), t('a'));
    ws.changeLayout([](PaneLayout& l) { l.setCount(2, {}); });
    ws.changeLayout([](PaneLayout& l) { l.focus = 1; });
    EXPECT_EQ(ws.focused(), nullptr) << "an empty focused pane";
}

// Tabs are announced before the layout, each once and only when it changed,
// and a handler already sees both fields in their new state.
TEST(TerminalWorkspace, AnnouncesTabsBeforeLayout)
{
    Terminals t;
    TerminalWorkspace ws;
    QStringList heard;
    std::vector<std::string> seen;
    QObject::connect(&ws, &TerminalWorkspace::tabsChanged, &ws, [&] {
        heard << QStringLiteral("tabs");
        seen.push_back(describe(ws, t) + broken(ws));
    });
    QObject::connect(&ws, &TerminalWorkspace::layoutChanged, &ws, [&] {
        heard << QStringLiteral("layout");
        seen.push_back(describe(ws, t) + broken(ws));
    });

    struct Row
    {
        std::function<void()> op;
        QStringList signals_;
    };
    const QStringList both = {QStringLiteral("tabs"), QStringLiteral("layout")};
    const QStringList layoutOnly = {QStringLiteral("layout")};
    const std::vector<Row> rows = {
        {[&] { ws.add(t('a')); }, both},
        {[&] { ws.addInSplit(t('b')); }, both},
        {[&] { ws.show(t('a')); }, layoutOnly},
        {[&] { ws.show(t('a')); }, {}},
        {[&] { ws.add(t('c')); }, both},             // two full panes become three
        {[&] { ws.replace(t('c'), t('d')); }, both}, // tab and pane change
        {[&] { ws.remove(t('z')); }, {}},            // no such tab
        {[&] { ws.changeLayout([](PaneLayout& l) { l.swap(0, 1); }); }, layoutOnly},
        {[&] { ws.changeLayout([](PaneLayout& l) { l.swap(0, 9); }); }, {}},
        {[&] { ws.remove(t('d')); }, both},
    };
    int n = 0;
    for (const Row& r : rows) {
        heard.clear();
        seen.clear();
        r.op();
        ++n;
        EXPECT_EQ(heard, r.signals_) << "row " << n;
        for (const std::string& s : seen)
            EXPECT_EQ(s, describe(ws, t)) << "row " << n << ": a handler saw an intermediate state";
    }
}

TEST(TerminalWorkspace, DestroyedTerminalLeavesTabsAndPanes)
{
    Terminals t;
    TerminalWorkspace ws;
    ws.add(t('a'));
    ws.addInSplit(t('b'));
    ws.addInSplit(t('c'));
    int layoutSignals = 0;
    QObject::connect(&ws, &TerminalWorkspace::layoutChanged, &ws, [&] { ++layoutSignals; });
    t.destroy('b');
    EXPECT_EQ(describe(ws, t), "ac | a c f1");
    EXPECT_EQ(broken(ws), "");
    EXPECT_EQ(layoutSignals, 1);

    // A terminal taken out earlier no longer concerns the workspace.
    ws.remove(t('c'));
    t.destroy('c');
    EXPECT_EQ(describe(ws, t), "a | a f0");
}

// Random operations as the application makes them (a terminal is opened only
// while fewer than four are open); the six invariants hold after every one.
TEST(TerminalWorkspace, RandomOperationsKeepInvariants)
{
    constexpr int steps = 20000;
    std::vector<unsigned> seeds;
    for (unsigned s = 1; s <= 40; ++s)
        seeds.push_back(s);
    if (const char* fixed = std::getenv("QV_WORKSPACE_SEED"))
        seeds = {unsigned(std::strtoul(fixed, nullptr, 10))};
    else
        seeds.push_back(std::random_device{}());

    for (const unsigned seed : seeds) {
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Terminals t;
        TerminalWorkspace ws;
        int layoutSignals = 0;
        QObject::connect(&ws, &TerminalWorkspace::layoutChanged, &ws, [&] { ++layoutSignals; });

        // Eight terminal objects; a closed one may come back as a new tab.
        auto closedOne = [&]() -> TerminalSession* {
            std::vector<char> closed;
            for (char c = 'a'; c <= 'h'; ++c) {
                if (!ws.tab(t(c)->uid()))
                    closed.push_back(c);
            }
            return closed.empty() ? nullptr : t(closed[size_t(pick(0, int(closed.size()) - 1))]);
        };
        auto openOne = [&]() -> TerminalSession* {
            return ws.tabs().isEmpty() ? nullptr : ws.tabs()[pick(0, int(ws.tabs().size()) - 1)];
        };
        auto canOpen = [&] { return ws.tabs().size() < 4; };

        for (int i = 0; i < steps; ++i) {
            const PaneLayout before = ws.layout();
            const int signalsBefore = layoutSignals;
            const int op = pick(0, 15);
            TerminalSession* open = openOne();
            TerminalSession* closed = closedOne();
            switch (op) {
            case 0:
                if (canOpen() && closed)
                    ws.add(closed);
                break;
            case 1:
                if (canOpen() && closed)
                    ws.addInSplit(closed);
                break;
            case 2:
                if (open && closed)
                    ws.replace(open, closed);
                break;
            case 3:
                if (canOpen() && closed)
                    ws.replace(t('z'), closed);
                break;
            case 4:
            case 5:
                if (open)
                    ws.remove(open);
                break;
            case 6:
                if (open)
                    ws.show(open);
                else if (closed)
                    ws.show(closed);
                break;
            case 7:
                ws.changeLayout([&](PaneLayout& l) { l.setCount(pick(-1, 6), ws.uids()); });
                break;
            case 8:
                ws.changeLayout([&](PaneLayout& l) { l.swap(pick(-2, 5), pick(-2, 5)); });
                break;
            case 9:
                ws.changeLayout([&](PaneLayout& l) { l.removeView(pick(-2, 5)); });
                break;
            case 10:
                if (open)
                    ws.changeLayout([&](PaneLayout& l) { l.show(open->uid(), pick(0, 1) == 1); });
                break;
            case 11:
                if (open)
                    ws.changeLayout([&](PaneLayout& l) { l.showInSplit(open->uid()); });
                break;
            case 12:
                if (open)
                    ws.changeLayout([&](PaneLayout& l) { l.showNew(open->uid()); });
                break;
            case 13:
                if (open) {
                    TerminalSession* other = openOne();
                    ws.changeLayout([&](PaneLayout& l) { l.replace(open->uid(), other->uid()); });
                }
                break;
            case 14:
                ws.changeLayout([&](PaneLayout& l) { l.setCount(pick(1, 4), {}); });
                break;
            case 15:
                // Rarely, an object dies while it is still a tab.
                if (open && pick(0, 9) == 0) {
                    for (char c = 'a'; c <= 'h'; ++c) {
                        if (t(c) == open) {
                            t.destroy(c);
                            break;
                        }
                    }
                }
                break;
            }
            const std::string why = broken(ws);
            ASSERT_EQ(why, "") << "seed " << seed << ", step " << i << ", operation " << op << ": " << describe(ws, t)
                               << " (rerun with QV_WORKSPACE_SEED=" << seed << ")";
            ASSERT_EQ(layoutSignals - signalsBefore, ws.layout() == before ? 0 : 1)
                << "seed " << seed << ", step " << i << ", operation " << op;
        }
    }
}
