// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "preview/MarkdownDocument.h"
#include "message/MessageSplit.h"
#include "message/PreviewBlocks.h"

namespace {

MessageBlock prose(const QString& text)
{
    return MessageBlock::proseBlock(text);
}

MessageBlock code(const QString& language, const QString& text)
{
    return MessageBlock::codeBlock(language, text);
}

// A message of prose, a closed block, prose and a block never closed.
const QString mixedMessage = QStringLiteral("Hola\n\n```swift\nlet a = 1\nprint(a)\n```\nListo\n```json\n{\"x\": 1}");

} // namespace

TEST(MessageSplit, EmptyTextHasNoBlocks)
{
    EXPECT_TRUE(MessageSplit::blocks(QString()).isEmpty());
    EXPECT_TRUE(MessageSplit::blocks(QStringLiteral("\n\n\r\n")).isEmpty());
}

TEST(MessageSplit, TextWithoutFencesIsOneProseBlockWithoutOuterLineBreaks)
{
    const QList<MessageBlock> blocks = MessageSplit::blocks(QStringLiteral("\n\n  Hola\n\n  mundo  \n\n"));
    EXPECT_EQ(blocks, QList<MessageBlock>{prose(QStringLiteral("  Hola\n\n  mundo  "))});
}

TEST(MessageSplit, ProseAndBlocksInTextOrder)
{
    const QList<MessageBlock> expected = {
        prose(QStringLiteral("Hola")),
        code(QStringLiteral("swift"), QStringLiteral("let a = 1\nprint(a)")),
        prose(QStringLiteral("Listo")),
        code(QStringLiteral("json"), QStringLiteral("{\"x\": 1}")),
    };
    EXPECT_EQ(MessageSplit::blocks(mixedMessage), expected);
}

TEST(MessageSplit, FenceRules)
{
    const struct
    {
        QString text;
        QList<MessageBlock> blocks;
    } cases[] = {
        // two fences in a row: one block of empty code
        {QStringLiteral("```\n```"), {code(QString(), QString())}},
        // an opening fence on the last line
        {QStringLiteral("Hola\n```py"), {prose(QStringLiteral("Hola")), code(QStringLiteral("py"), QString())}},
        // indented fence, capitals, several words
        {QStringLiteral(" \t```Python  extra words\nx\n  ```"), {code(QStringLiteral("python"), QStringLiteral("x"))}},
        // a no-break space (a space separator) before the fence
        {QStringLiteral("\u00A0```js\nx\n```"), {code(QStringLiteral("js"), QStringLiteral("x"))}},
        // four backticks: the language is the fourth one
        {QStringLiteral("````\nx\n````"), {code(QStringLiteral("`"), QStringLiteral("x"))}},
        // a closing fence with a tag closes; its tag is ignored
        {QStringLiteral("```a\nx\n```b\ny"),
         {code(QStringLiteral("a"), QStringLiteral("x")), prose(QStringLiteral("y"))}},
        // code lines are kept untrimmed, blank ones included
        {QStringLiteral("```\n  dentro\t\n\n```"), {code(QString(), QStringLiteral("  dentro\t\n"))}},
        // spaces between two blocks are prose; blank lines alone are not
        {QStringLiteral("```a\nx\n```\n   \n```b\ny\n```"),
         {code(QStringLiteral("a"), QStringLiteral("x")), prose(QStringLiteral("   ")),
          code(QStringLiteral("b"), QStringLiteral("y"))}},
        {QStringLiteral("```a\nx\n```\n\n\n```b\ny\n```"),
         {code(QStringLiteral("a"), QStringLiteral("x")), code(QStringLiteral("b"), QStringLiteral("y"))}},
        // backticks inside a line are not a fence
        {QStringLiteral("usa ```esto```\nfin"), {prose(QStringLiteral("usa ```esto```\nfin"))}},
        // blank lines inside prose stay; other line breaks at the ends go
        {QStringLiteral("\u2028a\n\nb\u2029\x0B"), {prose(QStringLiteral("a\n\nb"))}},
        // CR LF line ends: the carriage return belongs to the line end
        {QStringLiteral("Hola\r\n```py\r\nx\r\n```"),
         {prose(QStringLiteral("Hola")), code(QStringLiteral("py"), QStringLiteral("x"))}},
        {QStringLiteral("```py\r\nx\r\n```"), {code(QStringLiteral("py"), QStringLiteral("x"))}},
        {QStringLiteral("```\r\na\r\n\r\nb\n```"), {code(QString(), QStringLiteral("a\n\nb"))}},
        {QStringLiteral("a\r\n\n```\nx\n```"), {prose(QStringLiteral("a")), code(QString(), QStringLiteral("x"))}},
        // a carriage return elsewhere is text
        {QStringLiteral("```\na\rb\n```"), {code(QString(), QStringLiteral("a\rb"))}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageSplit::blocks(c.text), c.blocks) << c.text.toStdString();
}

TEST(MessageSplit, PreviewTakesTheBlocksAsMarkdownBlocks)
{
    const QList<MarkdownBlock> expected = {
        {false, QString(), QStringLiteral("Hola")},
        {true, QStringLiteral("swift"), QStringLiteral("let a = 1\nprint(a)")},
        {false, QString(), QStringLiteral("Listo")},
        {true, QStringLiteral("json"), QStringLiteral("{\"x\": 1}")},
    };
    EXPECT_EQ(PreviewBlocks::split(mixedMessage), expected);
    EXPECT_EQ(PreviewBlocks::from(MessageSplit::blocks(mixedMessage)), expected);
    EXPECT_TRUE(PreviewBlocks::split(QString()).isEmpty());
}

TEST(MessageSplit, PreviewRowsOfASplitDocument)
{
    const QString text = QStringLiteral("## Título\n\n- uno\n```c++\nint a;\n```\nfin");
    const QList<MarkdownRow> rows = MarkdownDocument::rows(PreviewBlocks::split(text));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].kind, MarkdownRow::Kind::heading);
    EXPECT_EQ(rows[0].level, 2);
    EXPECT_EQ(rows[1].kind, MarkdownRow::Kind::bullet);
    EXPECT_EQ(rows[2].kind, MarkdownRow::Kind::code);
    EXPECT_EQ(rows[2].language, QStringLiteral("c++"));
    EXPECT_EQ(rows[2].text, QStringLiteral("int a;"));
    EXPECT_EQ(rows[2].maxLines, 600);
    EXPECT_EQ(rows[3].kind, MarkdownRow::Kind::paragraph);
    EXPECT_EQ(rows[3].text, QStringLiteral("fin"));
}
