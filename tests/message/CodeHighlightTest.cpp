// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "message/CodeBlockText.h"
#include "message/CodeHighlight.h"
#include "workspace/SyntaxColouring.h"

namespace {

// The colour name at one position of the text; empty when none applies.
QString colourAt(const AttributedText& text, qsizetype position)
{
    // A run covers its start up to, but not including, start + length: with start 0 and length 3,
    // position 3 is outside. A run without a colour gives the same empty string as a gap.
    for (const AttributedText::Run& run : text.runs) {
        if (position >= run.start && position < run.start + run.length)
            return run.colour.value_or(QString());
    }
    return QString();
}

// Requires each run to begin where the one before it ended, and to have a colour. Over four
// characters, runs (0,3) and (3,1) pass, while (0,3) and (4,1) fail because the second should
// start at 3. Empty text with no runs passes.
bool coversWholeText(const AttributedText& text)
{
    qsizetype at = 0;
    for (const AttributedText::Run& run : text.runs) {
        if (run.start != at || !run.colour)
            return false;
        at += run.length;
    }
    return at == text.text.size();
}

// Needs exactly one run, so it is false for empty text, which has none.
bool onlyTextColour(const AttributedText& text)
{
    return text.runs.size() == 1 && text.runs[0].colour == CodeHighlight::textColour() && coversWholeText(text);
}

} // namespace

TEST(CodeHighlight, FenceLanguageAliases)
{
    const struct
    {
        const char* tag;
        const char* id;
    } table[] = {
        {"python", "py"},   {"python3", "py"}, {"javascript", "js"}, {"typescript", "ts"}, {"bash", "sh"},
        {"shell", "sh"},    {"zsh", "sh"},     {"console", "sh"},    {"yaml", "yml"},      {"solidity", "sol"},
        {"markdown", "md"}, {"golang", "go"},  {"rust", "rs"},       {"ruby", "rb"},       {"kotlin", "kt"},
        {"objc", "m"},      {"c++", "cpp"},    {"text", "txt"},      {"plaintext", "txt"},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both lists. The order of
    // the aliases is checked as well as their content.
    ASSERT_EQ(CodeHighlight::fenceAliases().size(), qsizetype(std::size(table)));
    for (qsizetype i = 0; i < qsizetype(std::size(table)); ++i) {
        const auto& [tag, id] = CodeHighlight::fenceAliases()[i];
        EXPECT_EQ(tag, QString::fromUtf8(table[i].tag));
        EXPECT_EQ(id, QString::fromUtf8(table[i].id));
        EXPECT_EQ(CodeHighlight::fenceLanguage(tag), id);
    }
    // Anything else is passed on unchanged; the match is case-sensitive.
    for (const QString& tag : {QStringLiteral("swift"), QStringLiteral("Python"), QStringLiteral("py"), QString()})
        EXPECT_EQ(CodeHighlight::fenceLanguage(tag), tag);
}

TEST(CodeHighlight, RulesColourInOrderOverTheTextColour)
{
    const QString code = QStringLiteral("def f(x):\n    return \"if 1\" # if 2\n");
    const AttributedText coloured = CodeHighlight::attributed(code, QStringLiteral("python"));
    EXPECT_EQ(coloured.text, code);
    EXPECT_TRUE(coversWholeText(coloured));
    EXPECT_EQ(colourAt(coloured, code.indexOf(u"def")), QStringLiteral("keyword"));
    // Searching for "f(" skips the f that ends "def" and finds the function name at position 4.
    EXPECT_EQ(colourAt(coloured, code.indexOf(u"f(")), QStringLiteral("text"));
    // a keyword and a number inside a string take the string's colour, and
    // a comment wins over everything before it
    EXPECT_EQ(colourAt(coloured, code.indexOf(u"if 1")), QStringLiteral("string"));
    EXPECT_EQ(colourAt(coloured, code.indexOf(u"1\"")), QStringLiteral("string"));
    EXPECT_EQ(colourAt(coloured, code.indexOf(u"if 2")), QStringLiteral("comment"));

    // The runs are exactly the editor's colouring of the same rules.
    const QList<SyntaxColouring::Span> spans = SyntaxColouring::spans(code, Syntax::rules(QStringLiteral("py")));
    // Spans describe only what a rule coloured, while the runs also fill the stretches between
    // them. Leaving out the runs in the text colour lets the two lists be compared index by index.
    QList<AttributedText::Run> syntaxRuns;
    for (const AttributedText::Run& run : coloured.runs) {
        if (run.colour != CodeHighlight::textColour())
            syntaxRuns.append(run);
    }
    ASSERT_EQ(syntaxRuns.size(), spans.size());
    for (qsizetype i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(syntaxRuns[i].start, spans[i].start);
        EXPECT_EQ(syntaxRuns[i].length, spans[i].length);
        EXPECT_EQ(syntaxRuns[i].colour, CodeHighlight::colourName(spans[i].colour));
    }
}

TEST(CodeHighlight, UncolouredLanguagesAndAliases)
{
    const QString code = QStringLiteral("int main() { return 0; } // fin");
    // No tag, two aliases of txt and txt itself all end with a single run in the text colour.
    for (const QString& tag : {QString(), QStringLiteral("text"), QStringLiteral("plaintext"), QStringLiteral("txt")})
        EXPECT_TRUE(onlyTextColour(CodeHighlight::attributed(code, tag))) << tag.toStdString();

    const AttributedText cpp = CodeHighlight::attributed(code, QStringLiteral("cpp"));
    EXPECT_FALSE(onlyTextColour(cpp));
    // Compares text and runs as a whole, so the alias must give the very same colouring as the id.
    EXPECT_EQ(CodeHighlight::attributed(code, QStringLiteral("c++")), cpp);
    EXPECT_EQ(colourAt(cpp, code.indexOf(u"// fin")), QStringLiteral("comment"));

    const AttributedText empty = CodeHighlight::attributed(QString(), QStringLiteral("py"));
    EXPECT_TRUE(empty.text.isEmpty());
    // Empty code yields no run at all, not one of length zero.
    EXPECT_TRUE(empty.runs.isEmpty());
}

TEST(CodeHighlight, LongCodeStaysInTheTextColour)
{
    const QString line = QStringLiteral("let x = 1\n");
    // Builds code of an exact length from ten-character lines, padded with spaces. For 29999 that
    // is 2999 lines (29990 characters) and 9 spaces; for 30000 it is 3000 lines and no padding.
    const auto codeOf = [&](qsizetype length) {
        QString code = line.repeated(length / line.size());
        code += QString(length - code.size(), u' ');
        return code;
    };
    const QString longest = codeOf(CodeHighlight::maxColouredLength);
    // Fixes the boundary: 29999 characters are still coloured, and 30000, tried below, are not.
    ASSERT_EQ(longest.size(), 29999);
    const AttributedText coloured = CodeHighlight::attributed(longest, QStringLiteral("js"));
    EXPECT_EQ(colourAt(coloured, 0), QStringLiteral("keyword"));
    // The last digit is at position 29988, so this shows that colouring goes on to the end of the
    // longest code.
    EXPECT_EQ(colourAt(coloured, longest.lastIndexOf(u'1')), QStringLiteral("number"));

    const QString tooLong = codeOf(30000);
    const AttributedText plain = CodeHighlight::attributed(tooLong, QStringLiteral("js"));
    EXPECT_EQ(plain.text, tooLong);
    EXPECT_TRUE(onlyTextColour(plain));
}

// Each emoji and the 𝒳 take two UTF-16 units. They are placed in a string, in a comment and in
// plain code, so run edges are tried around all three.
TEST(CodeHighlight, SurrogatePairsAreNeverSplit)
{
    const QString code = QStringLiteral("s = \"😀\" # 😀 ok\nlet 𝒳 = 1");
    const AttributedText coloured = CodeHighlight::attributed(code, QStringLiteral("py"));
    EXPECT_TRUE(coversWholeText(coloured));
    for (const AttributedText::Run& run : coloured.runs) {
        // A run that started on a low surrogate or ended on a high one would cut a character in
        // half. The second check reads the run's last unit, so it counts on runs not being empty.
        EXPECT_FALSE(code[run.start].isLowSurrogate());
        EXPECT_FALSE(code[run.start + run.length - 1].isHighSurrogate());
    }
}

// Tries the limit of 600 from both sides: 601 lines hide one and bring up the note, 600 hide none
// and leave the note empty.
TEST(CodeBlockText, LinesShownAndTheNote)
{
    QStringList lines;
    for (int i = 1; i <= 601; ++i)
        lines.append(QStringLiteral("print(%1)").arg(i));
    const CodeBlockText block{lines.join(u'\n'), QStringLiteral("python"), 600};
    EXPECT_EQ(block.allLines().size(), 601);
    EXPECT_EQ(block.shownCount(), 600);
    EXPECT_EQ(block.hiddenCount(), 1);
    EXPECT_EQ(block.note(), QStringLiteral("… 1 líneas más"));
    EXPECT_EQ(block.shownCode(), lines.mid(0, 600).join(u'\n'));
    // Only shown lines are numbered, so the numbers stop at 600 although the code has 601 lines.
    EXPECT_EQ(block.lineNumbers().split(u'\n').size(), 600);
    EXPECT_TRUE(block.lineNumbers().endsWith(QStringLiteral("\n599\n600")));
    // Colouring is worked out from the shown part, so the runs fit the text on screen and not the
    // whole code.
    EXPECT_EQ(block.coloured(), CodeHighlight::attributed(block.shownCode(), QStringLiteral("python")));
    // "Copiar" copies the whole code, hidden lines too.
    EXPECT_EQ(block.code.split(u'\n').size(), 601);

    const CodeBlockText exact{lines.mid(0, 600).join(u'\n'), QStringLiteral("python"), 600};
    EXPECT_EQ(exact.shownCount(), 600);
    EXPECT_EQ(exact.hiddenCount(), 0);
    EXPECT_TRUE(exact.note().isEmpty());
    EXPECT_EQ(exact.shownCode(), exact.code);
}

TEST(CodeBlockText, EdgeShapes)
{
    const CodeBlockText empty{QString(), QString(), 600};
    // Splitting an empty string gives one empty line, so even an empty block shows a line,
    // numbered 1.
    EXPECT_EQ(empty.allLines(), QStringList{QString()});
    EXPECT_EQ(empty.shownCount(), 1);
    EXPECT_EQ(empty.lineNumbers(), QStringLiteral("1"));
    EXPECT_TRUE(empty.shownCode().isEmpty());
    // Without a tag the title falls back to a general word; with one, as below, it is the tag as
    // written, "c++" and not the id "cpp".
    EXPECT_EQ(empty.title(), QStringLiteral("código"));

    const CodeBlockText word{QStringLiteral("hola\n"), QStringLiteral("c++"), 600};
    // The final line break counts as starting a second, empty line. Keeping that line is what lets
    // shownCode give back "hola\n" unchanged when the lines are joined.
    EXPECT_EQ(word.allLines(), (QStringList{QStringLiteral("hola"), QString()}));
    EXPECT_EQ(word.lineNumbers(), QStringLiteral("1\n2"));
    EXPECT_EQ(word.shownCode(), QStringLiteral("hola\n"));
    EXPECT_EQ(word.title(), QStringLiteral("c++"));

    // A limit below one still shows one line.
    const CodeBlockText tight{QStringLiteral("a\nb\nc"), QString(), 0};
    EXPECT_EQ(tight.shownCount(), 1);
    EXPECT_EQ(tight.shownCode(), QStringLiteral("a"));
    // The hidden count follows the one line really shown, not the limit of 0: 3 - 1 = 2.
    EXPECT_EQ(tight.note(), QStringLiteral("… 2 líneas más"));
}
