// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "Palettes.h"
#include "message/CodeHighlight.h"
#include "message/widgets/AttributedTextColours.h"
#include "workspace/widgets/CodeColours.h"

// Message code blocks take the editor's palette: every colour name of a
// highlighted block resolves to the colour the editor uses for that rule.
TEST(AttributedTextColours, CodeBlockNamesResolveToTheEditorPalette)
{
    // The sample mixes a comment, keywords, a number, a string and a tag, so that the runs can
    // carry several different colour names.
    const AttributedText text = CodeHighlight::attributed(
        QStringLiteral("// nota\nconst n = 42; const s = \"hola\";\n<div class=\"x\">"), QStringLiteral("js"));
    // Without runs the loops below would check nothing.
    ASSERT_FALSE(text.runs.isEmpty());
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        for (const AttributedText::Run& run : text.runs) {
            // Stops the test before the name is dereferenced in the lines below.
            ASSERT_TRUE(run.colour.has_value());
            const QColor got = AttributedTextColours::colour(*run.colour, palette);
            const bool plain = *run.colour == CodeHighlight::textColour();
            // Finds the rule by going backwards from the name. It stays empty for plain text, and
            // the editor's lookup takes that empty value as its argument too.
            std::optional<Syntax::Colour> rule;
            for (Syntax::Colour c : {Syntax::Colour::keyword, Syntax::Colour::string, Syntax::Colour::number,
                                     Syntax::Colour::comment, Syntax::Colour::tag}) {
                if (CodeHighlight::colourName(c) == *run.colour)
                    rule = c;
            }
            EXPECT_TRUE(plain || rule.has_value()) << run.colour->toStdString();
            EXPECT_EQ(got, CodeColours::colour(rule, palette)) << run.colour->toStdString();
        }
    }
    // A name no rule knows falls back to the theme's text colour of the given look.
    EXPECT_EQ(AttributedTextColours::colour(QStringLiteral("desconocido"), Palettes::dark()), Theme::text().dark());
}
