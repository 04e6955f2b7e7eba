// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "Sandbox.h"
#include "store/NewSessionLink.h"
#include "app/LinkArgument.h"

namespace {

// What the program would open for a start argument: the address the helper
// makes, read back by the address reader.
std::optional<QString> opened(const QString& argument)
{
    const std::optional<QUrl> link = LinkArgument::toLink(argument);
    // A refusal by the helper and one by the address reader both come out as an empty optional, so
    // the cases below don't tell which of the two said no.
    if (!link)
        return std::nullopt;
    return NewSessionLink::folder(*link);
}

} // namespace

TEST(LinkArgument, AFolderPathOrFileAddressOpensThatFolderAndNothingElseOpens)
{
    const QString root = Sandbox::current().root();
    // The name packs in characters that mean something inside an address. The literal "%41" would
    // turn into "A" if the address were decoded once too often.
    const QString folder = root + QStringLiteral("/año 2 #1 %41 & a+b ?x=y");
    const QString file = root + QStringLiteral("/notas.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(file, "x"));
    // Taken after mkpath, because canonicalFilePath gives an empty string for a path that does not
    // exist. Links in the sandbox's own path are resolved here as well.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString fileAddress = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(fileAddress.startsWith(QLatin1String("file:///")));

    struct Case
    {
        QString argument;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {folder, canonical},
        {folder + QLatin1String("//"), canonical},
        {fileAddress, canonical},
        {QLatin1String("file://localhost") + fileAddress.mid(7), canonical},
        {LinkArgument::forFolder(folder)->toString(QUrl::FullyEncoded), canonical},
        {QStringLiteral("/"), std::nullopt},
        {QStringLiteral("file:///"), std::nullopt},
        {file, std::nullopt},
        {QUrl::fromLocalFile(file).toString(), std::nullopt},
        {root + QLatin1String("/no existe"), std::nullopt},
        {QStringLiteral("carpeta"), std::nullopt},
        {QStringLiteral("--list"), std::nullopt},
        {QLatin1String("file://otra-maquina") + fileAddress.mid(7), std::nullopt},
        {fileAddress + QLatin1String("?x=1"), std::nullopt},
        {QStringLiteral("https://example.com/carpeta"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(opened(c.argument), c.folder);
    }
}

TEST(LinkArgument, TheAddressLeavesNoReservedCharacterRaw)
{
    const std::optional<QUrl> link = LinkArgument::forFolder(QStringLiteral("/a b/ñ#%&+?=/"));
    ASSERT_TRUE(link);
    // The slash inside the path becomes %2F, the percent sign %25, and ñ its two UTF-8 bytes
    // %C3%B1. The trailing slash of the argument is gone.
    EXPECT_EQ(link->toString(QUrl::FullyEncoded),
              QStringLiteral("quorvantel://new?path=%2Fa%20b%2F%C3%B1%23%25%26%2B%3F%3D"));
    // A relative path gets no address at all.
    EXPECT_FALSE(LinkArgument::forFolder(QStringLiteral("a/b")));
}
