// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "Sandbox.h"
#include "settings/FileManagerEntry.h"

TEST(FileManagerEntry, InstalledOnlyWithTheModuleTheServiceMenuAndTheHiddenEntry)
{
    const QString root = Sandbox::current().root();
    const QString data = root + QStringLiteral("/share");
    const QString modules = root + QStringLiteral("/nautilus");
    const QString module = modules + u'/' + QLatin1String(FileManagerEntry::moduleName);
    const QString menu = data + QStringLiteral("/kio/servicemenus/") + QLatin1String(FileManagerEntry::serviceMenuName);
    const QString hidden = data + QStringLiteral("/applications/") + QLatin1String(FileManagerEntry::hiddenEntryName);
    const QStringList dataFolders{root + QStringLiteral("/vacía"), data};

    EXPECT_FALSE(FileManagerEntry::installedIn(dataFolders, {modules}));
    ASSERT_TRUE(writeFile(menu, "[Desktop Entry]\n"));
    ASSERT_TRUE(writeFile(hidden, "[Desktop Entry]\n"));
    EXPECT_FALSE(FileManagerEntry::installedIn(dataFolders, {modules}));
    ASSERT_TRUE(writeFile(module, "\x7f"
                                  "ELF"));
    EXPECT_TRUE(FileManagerEntry::installedIn(dataFolders, {modules}));
    QFile::remove(hidden);
    EXPECT_FALSE(FileManagerEntry::installedIn(dataFolders, {modules}));
}

TEST(FileManagerEntry, TheUsersDataFolderComesFirst)
{
    const QStringList folders = FileManagerEntry::dataFolders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), Sandbox::current().data());
    EXPECT_FALSE(FileManagerEntry::moduleFolders().isEmpty());
}
