// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "terminals/FileLink.h"

namespace {

struct Fixture
{
    QString base = Sandbox::current().root() + QStringLiteral("/proj");
    QString home = Sandbox::current().home();
    Fixture()
    {
        writeFile(base + QStringLiteral("/notas.md"), "x");
        writeFile(base + QStringLiteral("/sub/a.txt"), "x");
        writeFile(base + QStringLiteral("/raro.md)"), "x");
        writeFile(base + QStringLiteral("/mailto:x"), "x");
        writeFile(home + QStringLiteral("/notas.md"), "x");
    }
};

} // namespace

TEST(FileLink, ResolvesTheShapesToolsPrint)
{
    Fixture f;
    const QString notas = f.base + QStringLiteral("/notas.md");
    struct Case
    {
        QString text;
        QString base;
        QString expected; // empty: nothing
    } cases[] = {
        {notas, {}, notas},
        {QStringLiteral("file://") + notas, {}, notas},
        {QStringLiteral("file://localhost") + notas, {}, notas},
        {QStringLiteral("file://otro") + notas, {}, {}},
        {QStringLiteral("FILE://") + notas, {}, notas},
        {QStringLiteral("file:///no/existe"), {}, {}},
        {QStringLiteral("https://example.com"), f.base, {}},
        {QStringLiteral("mailto:x"), f.base, {}},
        {QStringLiteral("notas.md"), f.base, notas},
        {QStringLiteral("notas.md"), {}, {}},
        {QStringLiteral("./notas.md:12:3"), f.base, notas},
        {QStringLiteral("notas.md:12"), f.base, notas},
        {QStringLiteral("notas.md)."), f.base, notas},
        {QStringLiteral("`notas.md`"), f.base, {}},
        {QStringLiteral("raro.md)"), f.base, f.base + QStringLiteral("/raro.md)")},
        {QStringLiteral("~/notas.md"), f.base, f.home + QStringLiteral("/notas.md")},
        {QStringLiteral("~"), {}, f.home},
        {QStringLiteral("  notas.md\u00a0"), f.base, notas},
        {QStringLiteral("notas.md\t"), f.base, {}},
        {QStringLiteral("no\ntas.md"), f.base, {}},
        {QStringLiteral("no\u200btas.md"), f.base, {}},
        {QStringLiteral("localhost:3000"), f.base, {}},
        {QStringLiteral("sub/../sub/./a.txt"), f.base, f.base + QStringLiteral("/sub/a.txt")},
        {QStringLiteral("sub"), f.base + QStringLiteral("/"), f.base + QStringLiteral("/sub")},
        {QStringLiteral("nada.md"), f.base, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        const auto url = FileLink::resolve(c.text, c.base, f.home);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(url.has_value()) << qPrintable(url->toString());
        } else {
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(*url, QUrl::fromLocalFile(c.expected));
        }
    }
}

TEST(FileLink, LengthLimitIsCountedInUtf16Units)
{
    const QString folder = Sandbox::current().root() + QStringLiteral("/l");
    QDir().mkpath(folder);
    // A relative name of 1999 units: examined (and found, the file exists
    // under its first 255-unit components).
    QString name;
    while (name.size() < 1999)
        name += QStringLiteral("a/");
    name.truncate(1999);
    if (name.endsWith(QLatin1Char('/')))
        name.back() = QLatin1Char('a');
    const QString parent = folder + QLatin1Char('/') + name.left(name.lastIndexOf(QLatin1Char('/')));
    ASSERT_TRUE(QDir().mkpath(parent));
    ASSERT_TRUE(writeFile(folder + QLatin1Char('/') + name, "x"));
    EXPECT_TRUE(FileLink::resolve(name, folder, {}).has_value());
    EXPECT_FALSE(FileLink::resolve(name + QLatin1Char('.'), folder, {}).has_value());
}
