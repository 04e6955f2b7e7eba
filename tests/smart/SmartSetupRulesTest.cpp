// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "smart/SmartSetupRules.h"

// The smart modes' setup rules over plain engines and catalogues.

using namespace Qt::StringLiterals;
using namespace SmartSetupRules;

namespace {

// The model expected when Claude takes the simple tasks. As the complex engine Claude gets an
// empty id, which leaves the model to the tool.
const QString haiku = u"claude-haiku-5-5"_s;

} // namespace

// The chosen tool takes the complex tasks. In mixto the other tool takes the simple ones, while
// ahorro keeps both on the same tool. Choosing Codex in mixto thus gives Codex with its own model
// for complex work and Claude with haiku for simple work.
TEST(SmartSetupRules, ToolChoicesSetBothEngines)
{
    // No Codex cache in the sandbox: Codex proposes its own model ("").
    const struct Case
    {
        SmartMode mode;
        Source chosen;
        Engines expected;
    } cases[] = {
        {SmartMode::mixto, Source::claude, {{Source::claude, {}}, {Source::codex, {}}}},
        {SmartMode::mixto, Source::codex, {{Source::codex, {}}, {Source::claude, haiku}}},
        {SmartMode::ahorro, Source::claude, {{Source::claude, {}}, {Source::claude, haiku}}},
        {SmartMode::ahorro, Source::codex, {{Source::codex, {}}, {Source::codex, {}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseTool(c.mode, c.chosen), c.expected) << int(c.mode) << int(c.chosen);
}

TEST(SmartSetupRules, ChosenToolAndTheSimpleFamily)
{
    EXPECT_EQ(chosenTool({Source::claude, {}}), Source::claude);
    EXPECT_EQ(chosenTool({Source::codex, u"x"_s}), Source::codex);
    // ChatGPT is not one of the tools offered, so an engine that uses it matches no choice. It
    // still belongs to the same family as Codex below.
    EXPECT_EQ(chosenTool({Source::chatgpt, {}}), std::nullopt);
    EXPECT_EQ(simpleFamily({Source::claude, haiku}), Family::claude);
    EXPECT_EQ(simpleFamily({Source::codex, {}}), Family::openai);
    EXPECT_EQ(simpleFamily({Source::chatgpt, {}}), Family::openai);
    EXPECT_EQ(toolGroupTitle(SmartMode::mixto), u"Tareas complejas con"_s);
    EXPECT_EQ(toolGroupTitle(SmartMode::ahorro), u"Herramienta"_s);
}

TEST(SmartSetupRules, WarningOnlyForAMissingToolInUse)
{
    const Engine claude{Source::claude, {}};
    const Engine codex{Source::codex, {}};
    const Engine chatgpt{Source::chatgpt, {}};
    const struct Case
    {
        // Claude comes first and Codex second, so {true, false} means that Codex is missing. A
        // missing tool matters only if one of the two engines runs on it: ChatGPT on both sides
        // gives no warning even with neither installed.
        Installed installed;
        Engine complex;
        Engine simple;
        bool warns;
    } cases[] = {
        {{true, false}, claude, codex, true},   // mixto: the simple route uses Codex
        {{true, false}, claude, claude, false}, // ahorro on Claude
        {{true, false}, codex, codex, true},    // ahorro on Codex
        {{false, true}, codex, claude, true},      {{true, true}, claude, codex, false},
        {{false, false}, chatgpt, chatgpt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showsWarning(c.installed, c.complex, c.simple), c.warns);
}

TEST(SmartSetupRules, PickerEntriesWithSectionsAndAnUnknownIdKept)
{
    const Models::Option def{QString(), u"Predeterminado (recomendado)"_s, u"modelo actual"_s};
    // The fourth value marks C as a further model, which moves it under the second heading.
    const QList<Models::Option> catalogue{
        {u"a"_s, u"A"_s, u"rápido"_s}, {u"b"_s, u"B"_s, {}}, {u"c"_s, u"C"_s, {}, true}};
    using K = PickerEntry::Kind;
    const QList<PickerEntry> all = pickerEntries(Source::codex, catalogue, def, u"b"_s);
    // An entry's text joins name and hint with a dash, and the dash goes away when the hint is
    // empty, as for B.
    const QList<PickerEntry> expected{{K::model, u"Predeterminado (recomendado)  —  modelo actual"_s, {}},
                                      {K::section, u"ChatGPT · Codex"_s, {}},
                                      {K::model, u"A  —  rápido"_s, u"a"_s},
                                      {K::model, u"B"_s, u"b"_s},
                                      {K::section, u"Más modelos"_s, {}},
                                      {K::model, u"C"_s, u"c"_s}};
    EXPECT_EQ(all, expected);
    // Headings count as positions: default 0, heading 1, A 2, B 3.
    EXPECT_EQ(entryIndex(all, u"b"_s), 3);
    // Headings have an empty id too, so an empty choice must find the default entry and not one of
    // them.
    EXPECT_EQ(entryIndex(all, QString()), 0);

    // Without further models there is no "Más modelos"; Claude's heading.
    const QList<PickerEntry> main = pickerEntries(Source::claude, catalogue.mid(0, 2), def, QString());
    // Default, heading, A and B. The empty current id adds no entry of its own.
    EXPECT_EQ(main.size(), 4);
    EXPECT_EQ(main[1].text, u"Claude"_s);

    // An id the catalogue lost is its own entry and stays chosen.
    const QList<PickerEntry> old = pickerEntries(Source::codex, catalogue, def, u"gpt-viejo"_s);
    // The lost id goes between the default and the heading. With no catalogue name left, the id
    // serves as its text.
    EXPECT_EQ(old[1], (PickerEntry{K::model, u"gpt-viejo"_s, u"gpt-viejo"_s}));
    EXPECT_EQ(entryIndex(old, u"gpt-viejo"_s), 1);
    // An empty Codex catalogue offers the default entry and its heading.
    EXPECT_EQ(pickerEntries(Source::codex, {}, def, QString()).size(), 2);
}
