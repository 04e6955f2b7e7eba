// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>

#include "Palettes.h"
#include "Sandbox.h"
#include "smart/widgets/ModelPicker.h"
#include "smart/widgets/SmartSetup.h"

// The smart modes' setup bound to two engines the test owns, as the sheet
// owns them.

using namespace Qt::StringLiterals;
using namespace SmartSetupRules;

namespace {

// Drives the smart modes' setup widget through a pair of engines that lives outside it: the widget
// reads the pair by one callback and hands back a new pair by another. The tests build a Bound,
// act on the widget's buttons or pickers, then compare the pair, the number of writes and what the
// widget shows. A table covers modes, installed tools and an optional click; two more tests cover
// the pickers' lists with their writes, and a model id the catalogue does not have.
const QString haiku = u"claude-haiku-5-5"_s;

struct Bound
{
    Engines engines;
    int writes = 0;
    std::unique_ptr<SmartSetup> setup;

    // Both callbacks capture this, so a Bound has to stay where it was built. The setup is the
    // last member and so is destroyed first, while the engines and the counter that the callbacks
    // touch still exist.
    Bound(SmartMode mode, Engines start, Installed installed) : engines(std::move(start))
    {
        setup = std::make_unique<SmartSetup>(SmartSetup::Binding{[this] { return engines; },
                                                                 [this](const Engines& e) {
                                                                     engines = e;
                                                                     // Counting tells a write of an equal value from no
                                                                     // write at all, which comparing the engines cannot.
                                                                     ++writes;
                                                                 }});
        setup->setMode(mode, installed);
        setup->resize(520, setup->sizeHint().height());
        // isVisible() is false for a child of a window that is not shown, so the visibility checks
        // need this.
        setup->show();
    }
};

} // namespace

TEST(SmartSetup, CasesOfTheModesAndTools)
{
    const struct Case
    {
        const char* name;
        SmartMode mode;
        Engines start;
        Installed installed;
        std::optional<Source> click; // the tool chosen, if any
        Engines engines;
        bool claudeChecked;
        // Expected for the note as well as for the row: the two appear together.
        bool simpleRow;
        Family simpleFamily;
        bool warning;
    } cases[] = {
        {"mixto fresco",
         SmartMode::mixto,
         {{Source::claude, {}}, {Source::codex, {}}},
         {true, true},
         std::nullopt,
         {{Source::claude, {}}, {Source::codex, {}}},
         true,
         true,
         Family::openai,
         false},
        {"mixto con OpenAI",
         SmartMode::mixto,
         {{Source::claude, {}}, {Source::codex, {}}},
         {true, true},
         Source::codex,
         {{Source::codex, {}}, {Source::claude, haiku}},
         false,
         true,
         Family::claude,
         false},
        {"mixto sin Codex",
         SmartMode::mixto,
         {{Source::claude, {}}, {Source::codex, {}}},
         {true, false},
         std::nullopt,
         {{Source::claude, {}}, {Source::codex, {}}},
         true,
         true,
         Family::openai,
         true},
        {"ahorro con Claude",
         SmartMode::ahorro,
         {{Source::claude, {}}, {Source::claude, haiku}},
         {true, false},
         std::nullopt,
         {{Source::claude, {}}, {Source::claude, haiku}},
         true,
         false,
         Family::claude,
         false},
        {"ahorro con OpenAI",
         SmartMode::ahorro,
         {{Source::claude, {}}, {Source::claude, haiku}},
         {true, false},
         Source::codex,
         {{Source::codex, {}}, {Source::codex, {}}},
         false,
         false,
         Family::openai,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bound b(c.mode, c.start, c.installed);
        if (c.click)
            (*c.click == Source::claude ? b.setup->claudeChoice() : b.setup->openaiChoice())->click();
        EXPECT_EQ(b.engines, c.engines);
        // One click makes one write that carries both engines. In "mixto con OpenAI" the pair goes
        // from Claude and Codex to Codex and Claude with the haiku model, yet the count is 1.
        EXPECT_EQ(b.writes, c.click ? 1 : 0);
        EXPECT_EQ(b.setup->claudeChoice()->isChecked(), c.claudeChecked);
        EXPECT_EQ(b.setup->openaiChoice()->isChecked(), !c.claudeChecked);
        EXPECT_EQ(b.setup->simpleToolRow()->isVisible(), c.simpleRow);
        EXPECT_EQ(b.setup->note()->isVisible(), c.simpleRow);
        // With the row hidden, the family listed in the table is not compared.
        if (c.simpleRow) {
            EXPECT_EQ(b.setup->simpleFamilyShown(), c.simpleFamily);
        }
        EXPECT_EQ(b.setup->warning()->isVisible(), c.warning);
        EXPECT_EQ(b.setup->complexPicker()->currentValue(), c.engines.complex.model);
        EXPECT_EQ(b.setup->simplePicker()->currentValue(), c.engines.simple.model);
        EXPECT_EQ(b.setup->toolTitle()->text(),
                  c.mode == SmartMode::mixto ? u"Tareas complejas con"_s : u"Herramienta"_s);
    }
}

TEST(SmartSetup, PickersListTheToolsCatalogueAndWriteOnlyOnAPick)
{
    Bound b(SmartMode::ahorro, {{Source::claude, {}}, {Source::claude, haiku}}, {true, true});
    ModelPicker* simple = b.setup->simplePicker();
    const QStringList values = simple->values();
    ASSERT_GE(values.size(), 3);
    EXPECT_EQ(values[0], QString());
    EXPECT_TRUE(values.contains(haiku));
    EXPECT_EQ(simple->itemText(1), u"Claude"_s);
    EXPECT_GE(simple->findText(u"Más modelos"_s), 0);
    // An empty Codex cache: only the default entry and the heading.
    b.setup->openaiChoice()->click();
    EXPECT_EQ(b.setup->complexPicker()->values(), QStringList{QString()});
    EXPECT_LT(b.setup->complexPicker()->findText(u"Más modelos"_s), 0);

    b.setup->claudeChoice()->click();
    // The two clicks on the tools may have written already, so the count starts from here.
    const int writes = b.writes;
    // values() leaves the headings out, so a position in it is not a row of the picker; the row is
    // looked up by its data.
    const int index = simple->findData(values.last());
    ASSERT_GE(index, 0);
    simple->setCurrentIndex(index); // not a user's pick: nothing written
    EXPECT_EQ(b.writes, writes);
    // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the test
    // emits it by hand.
    emit simple->activated(index);
    EXPECT_EQ(b.engines.simple, (Engine{Source::claude, values.last()}));
    EXPECT_EQ(b.engines.complex, (Engine{Source::claude, {}}));
}

TEST(SmartSetup, AnIdTheCatalogueLostIsShownAndKept)
{
    Bound b(SmartMode::ahorro, {{Source::claude, u"claude-viejo-1"_s}, {Source::claude, haiku}}, {true, true});
    EXPECT_EQ(b.setup->complexPicker()->currentValue(), u"claude-viejo-1"_s);
    EXPECT_EQ(b.setup->complexPicker()->currentText(), u"claude-viejo-1"_s);
    // Showing an unknown id must not replace it with the default or write it back.
    EXPECT_EQ(b.writes, 0);
    EXPECT_EQ(b.engines.complex.model, u"claude-viejo-1"_s);
}
