// SPDX-License-Identifier: GPL-3.0-or-later
//
// What `cmake --install` puts in place for the file managers, installed
// from this build into a throw-away prefix.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "Sandbox.h"

namespace {

// Installs the build with cmake before a test body runs, then inspects what landed: the desktop
// entries under share, the Nautilus module, and the view GIO has of the folder handlers. SetUp
// picks the prefix under the sandbox root, and the tests derive their paths from it. A failed
// install stops the test there, with the installer's output in the message. The GIO test also
// changes PATH and XDG_DATA_DIRS for the whole process and does not restore them.
class InstalledEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefix = Sandbox::current().root() + QLatin1String("/prefijo");
        const ProcessRun run =
            runProcess(QStringLiteral(QV_CMAKE), {QStringLiteral("--install"), QStringLiteral(QV_BINARY_DIR),
                                                  QStringLiteral("--prefix"), prefix});
        ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    }

    QString prefix;
};

// Follows symbolic links and looks at the owner's execute bit alone; a path that cannot be read
// counts as not executable.
bool executable(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

} // namespace

TEST_F(InstalledEntries, EveryDesktopEntryValidates)
{
    QStringList entries;
    QDirIterator it(prefix + QLatin1String("/share"), {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    const QString folderEntry =
        prefix + QLatin1String("/share/applications/com.ostermallevinder.quorvantelai.folder.desktop");
    const QString serviceMenu =
        prefix + QLatin1String("/share/kio/servicemenus/com.ostermallevinder.quorvantelai.newsession.desktop");
    // Both names are checked before the loop, which would pass without checking anything if the
    // search found no entries.
    EXPECT_TRUE(entries.contains(folderEntry));
    EXPECT_TRUE(entries.contains(serviceMenu));
    // Dolphin runs a service menu outside its system folders only when the
    // file is executable.
    EXPECT_TRUE(executable(serviceMenu));
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        const ProcessRun run = runProcess(QStringLiteral("desktop-file-validate"), {entry});
        EXPECT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    }
}

TEST_F(InstalledEntries, TheNautilusModuleLandsInNautilusFolderUnderThePrefix)
{
    const QString dir = QStringLiteral(QV_NAUTILUS_EXTENSION_DIR);
    // An absolute directory is taken as it stands and a relative one is joined to the prefix, so
    // "lib/x" becomes prefix/lib/x. The explicit QString gives both branches one type even where
    // string concatenation yields a builder expression.
    const QString folder = QDir::isAbsolutePath(dir) ? dir : QString(prefix + u'/' + dir);
    const QString installed = folder + QLatin1String("/" QV_NAUTILUS_MODULE_NAME);
    EXPECT_TRUE(QFileInfo(installed).isFile()) << installed.toStdString();
}

// "Abrir con" offers the program for a folder, while the hidden entry stays
// out of the application menus.
TEST_F(InstalledEntries, FoldersCanBeOpenedWithTheProgramFromAHiddenEntry)
{
    // GIO leaves out entries whose program it cannot find, so the installed bin folder has to be
    // on PATH before the query below.
    const QByteArray path = QFile::encodeName(prefix + QLatin1String("/bin:")) + qgetenv("PATH");
    ASSERT_EQ(::setenv("PATH", path.constData(), 1), 0);
    ASSERT_EQ(::setenv("XDG_DATA_DIRS", QFile::encodeName(prefix + QLatin1String("/share")).constData(), 1), 0);
    const char id[] = "com.ostermallevinder.quorvantelai.folder.desktop";
    bool offered = false;
    GList* apps = g_app_info_get_all_for_type("inode/directory");
    for (GList* app = apps; app != nullptr; app = app->next) {
        if (g_strcmp0(g_app_info_get_id(G_APP_INFO(app->data)), id) == 0) {
            offered = true;
            EXPECT_FALSE(g_app_info_should_show(G_APP_INFO(app->data)));
        }
    }
    // The list and the references it holds both belong to the caller.
    g_list_free_full(apps, g_object_unref);
    EXPECT_TRUE(offered);
}
