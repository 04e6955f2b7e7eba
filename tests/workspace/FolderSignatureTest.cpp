// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "workspace/FolderSignature.h"

TEST(FolderSignature, DescribesEachCountedEntryOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_TRUE(FolderSignature::of(root).isEmpty());
    EXPECT_TRUE(FolderSignature::of(root + QStringLiteral("/falta")).isEmpty());

    ASSERT_TRUE(writeFile(root + QStringLiteral("/b.txt"), "12345"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/a/c.txt"), "x"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/.hidden"), ""));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/node_modules/pkg/index.js"), "1"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/enlace")));

    const QStringList lines = FolderSignature::of(root).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList paths;
    for (const QString& line : lines)
        paths.append(line.section(QLatin1Char('|'), 0, 0));
    // Depth first in name order; the ignored folder is left out, the link
    // is described but not entered.
    EXPECT_EQ(paths, QStringList({root + QStringLiteral("/.hidden"), root + QStringLiteral("/a"),
                                  root + QStringLiteral("/a/c.txt"), root + QStringLiteral("/b.txt"),
                                  root + QStringLiteral("/enlace")}));
    EXPECT_EQ(lines.at(3).section(QLatin1Char('|'), 1, 1), QStringLiteral("5"));
    EXPECT_TRUE(lines.at(3).section(QLatin1Char('|'), 2, 2).contains(QLatin1Char('.')));

    // Only the first entries take part.
    EXPECT_EQ(FolderSignature::of(root, 2).count(QLatin1Char('\n')), 2);
    const QString before = FolderSignature::of(root, 2);
    ASSERT_TRUE(writeFile(root + QStringLiteral("/b.txt"), "changed beyond the limit"));
    EXPECT_EQ(FolderSignature::of(root, 2), before);
    EXPECT_NE(FolderSignature::of(root), QString(before));
}
