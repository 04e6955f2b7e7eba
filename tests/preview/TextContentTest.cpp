// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "PreviewFixture.h"
#include "preview/PreviewType.h"
#include "preview/TextContent.h"

using Display = TextContent::Display;

TEST(TextContent, NothingIsDrawnWhileLoading)
{
    const TextContent fresh;
    EXPECT_EQ(fresh.display(), Display::nothing);
    EXPECT_FALSE(fresh.showsNotice());
    EXPECT_FALSE(fresh.source); // a new file starts rendered
}

TEST(TextContent, LongMarkdownIsRenderedUpTo200000Characters)
{
    PreviewFolder dir;
    QByteArray md;
    while (md.size() < 300000)
        md += "Una l\xC3\xADnea de *prosa* bastante normal.\n";
    md.truncate(300000);
    const QString p = dir.write(QStringLiteral("largo.md"), md);
    ASSERT_EQ(PreviewType::of(p), PreviewType::markdown);

    TextContent t = TextContent::load(p, true);
    ASSERT_TRUE(t.content);
    EXPECT_FALSE(t.content->truncated);
    EXPECT_EQ(t.display(), Display::rendered);
    EXPECT_EQ(t.shownText().size(), 200000);
    EXPECT_EQ(t.shownText(), t.content->text.left(200000));
    EXPECT_TRUE(t.showsNotice());

    t.source = true; // "Texto": the whole text, no notice
    EXPECT_EQ(t.display(), Display::plain);
    EXPECT_EQ(t.shownText(), QString::fromUtf8(md));
    EXPECT_FALSE(t.showsNotice());
}

TEST(TextContent, FilesBeyondTheByteLimitShowTheirBeginningWithTheNotice)
{
    PreviewFolder dir;
    // Two-byte characters from an odd offset: byte 1,000,000 cuts one.
    const QByteArray big = "x" + QByteArray(1500000 / 2, 'a').replace("a", "\xC3\xB1");
    const QString txt = dir.write(QStringLiteral("grande.txt"), big);
    const TextContent plain = TextContent::load(txt, false);
    ASSERT_TRUE(plain.content);
    EXPECT_TRUE(plain.content->truncated);
    EXPECT_EQ(plain.display(), Display::plain);
    EXPECT_EQ(plain.shownText().toUtf8().size(), 999999);
    EXPECT_TRUE(plain.showsNotice());

    TextContent md = TextContent::load(dir.write(QStringLiteral("grande.md"), big), true);
    EXPECT_EQ(md.display(), Display::rendered);
    EXPECT_TRUE(md.showsNotice());
    md.source = true;
    EXPECT_TRUE(md.showsNotice());
}

TEST(TextContent, ShortFilesShowWholeWithoutNotice)
{
    PreviewFolder dir;
    const TextContent t = TextContent::load(dir.write(QStringLiteral("n.md"), "# Hola\n"), true);
    EXPECT_EQ(t.display(), Display::rendered);
    EXPECT_EQ(t.shownText(), QStringLiteral("# Hola\n"));
    EXPECT_FALSE(t.showsNotice());
    const TextContent plain = TextContent::load(dir.path(QStringLiteral("n.md")), false);
    EXPECT_EQ(plain.display(), Display::plain);
    EXPECT_EQ(plain.shownText(), QStringLiteral("# Hola\n"));
}

// Classified by its first 4,096 bytes as text, the file still holds a zero
// byte within the bytes the preview reads.
TEST(TextContent, ZeroByteAfterTheClassifiedPartShowsTheMessage)
{
    PreviewFolder dir;
    QByteArray data(200000, 'a');
    data[100000] = '\0';
    const QString p = dir.write(QStringLiteral("mixto.log"), data);
    EXPECT_EQ(PreviewType::of(p), PreviewType::text);
    const TextContent t = TextContent::load(p, false);
    EXPECT_TRUE(t.loaded);
    EXPECT_FALSE(t.content);
    EXPECT_EQ(t.display(), Display::message);
    EXPECT_FALSE(t.showsNotice());
    EXPECT_EQ(t.shownText(), QString());

    const PreviewMessage m = TextContent::message(p);
    EXPECT_EQ(m.title, QStringLiteral("No se pudo leer el archivo"));
    EXPECT_EQ(m.symbol, QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(m.description(), QStringLiteral("mixto.log"));
}

TEST(TextContent, MissingFileShowsTheMessage)
{
    PreviewFolder dir;
    const TextContent t = TextContent::load(dir.path(QStringLiteral("borrado.md")), true);
    EXPECT_EQ(t.display(), Display::message);
}

TEST(TextContent, Texts)
{
    EXPECT_EQ(TextContent::notice(), QStringLiteral("Archivo grande: se muestra solo el principio."));
    EXPECT_EQ(TextContent::renderedLabel(), QStringLiteral("Formato"));
    EXPECT_EQ(TextContent::sourceLabel(), QStringLiteral("Texto"));
}

TEST(TextContent, LoadsInTheBackground)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("n.md"), "# Hola\n");
    QObject view;
    QEventLoop loop;
    std::optional<TextContent> got;
    TextContent::loadInBackground(p, true).then(&view, [&](const TextContent& t) {
        got = t;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, TextContent::load(p, true));
    EXPECT_EQ(got->display(), TextContent::Display::rendered);
}
