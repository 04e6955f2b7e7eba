// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "message/InlineMarkdown.h"
#include "message/SafeMarkdown.h"

namespace {

// Texts drawn from the characters and pieces that mean something to the
// reader, with a fixed seed so that a failure can be replayed.
QString randomText(QRandomGenerator& random, int pieces)
{
    // Besides single delimiters the list holds whole pieces, such as an address start or a
    // character reference, that single random characters would hardly ever spell out. It mixes
    // allowed schemes with refused ones.
    static const QStringList alphabet = {
        QStringLiteral("*"),           QStringLiteral("_"),        QStringLiteral("~"),
        QStringLiteral("`"),           QStringLiteral("["),        QStringLiteral("]"),
        QStringLiteral("("),           QStringLiteral(")"),        QStringLiteral("!"),
        QStringLiteral("<"),           QStringLiteral(">"),        QStringLiteral("\\"),
        QStringLiteral("&"),           QStringLiteral(";"),        QStringLiteral("#"),
        QStringLiteral("\""),          QStringLiteral("'"),        QStringLiteral(" "),
        QStringLiteral("\n"),          QStringLiteral("\t"),       QStringLiteral("a"),
        QStringLiteral("b"),           QStringLiteral("é"),        QStringLiteral("😀"),
        QStringLiteral("@"),           QStringLiteral(":"),        QStringLiteral("https://x.org"),
        QStringLiteral("javascript:"), QStringLiteral("file:///"), QStringLiteral("mailto:a@b.c"),
        QStringLiteral("&amp;"),       QStringLiteral("&#x41;"),
    };
    QString out;
    for (int i = 0; i < pieces; ++i)
        out += alphabet[qsizetype(random.bounded(int(alphabet.size())))];
    return out;
}

} // namespace

// No expected output is written down. Each round reads one text both ways and checks rules that
// must hold whatever was drawn.
TEST(InlineMarkdownProperties, RunsAreWellFormedAndOnlySafeLinksSurvive)
{
    QRandomGenerator random(20261218);
    for (int round = 0; round < 4000; ++round) {
        // bounded(40) gives 0 to 39, so a text has 1 to 40 pieces and is never empty.
        const QString text = randomText(random, 1 + int(random.bounded(40)));
        const AttributedText read = InlineMarkdown::read(text);
        const AttributedText safe = SafeMarkdown::attributed(text);
        SCOPED_TRACE(text.toStdString());
        // The safe form shows the same characters; only links differ.
        ASSERT_EQ(safe.text, read.text);
        // Markup only ever removes characters or decodes references into
        // fewer ones.
        ASSERT_LE(read.text.size(), text.size());
        for (const AttributedText* result : {&read, &safe}) {
            qsizetype at = 0;
            const AttributedText::Run* previous = nullptr;
            for (const AttributedText::Run& run : result->runs) {
                // Here at is the end of the previous run. A gap before the next run is plain text,
                // but a start below at would mean overlap or wrong order.
                ASSERT_GE(run.start, at);
                ASSERT_GT(run.length, 0);
                ASSERT_LE(run.start + run.length, result->text.size());
                ASSERT_FALSE(run.plain());
                if (previous && previous->start + previous->length == run.start) {
                    ASSERT_FALSE(previous->sameAttributes(run));
                }
                at = run.start + run.length;
                previous = &run;
            }
        }
        // Only the filtered result is checked, as the plain reader keeps links of any scheme.
        for (const QString& link : safe.links())
            ASSERT_TRUE(SafeMarkdown::allows(link)) << link.toStdString();
    }
}
