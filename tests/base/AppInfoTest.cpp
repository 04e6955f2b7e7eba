// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Sandbox.h"
#include "base/AppInfo.h"

TEST(AppInfo, ReplacedProgramFileIsNamedByItsPath)
{
    // The same test in a copy of this program plays the running program:
    // it waits until its file has been replaced, then says where it runs.
    const QByteArray marker = qgetenv("QV_APPINFO_REPLACED");
    if (!marker.isEmpty()) {
        for (int i = 0; i < 1000 && !QFile::exists(QString::fromUtf8(marker)); ++i)
            QThread::msleep(10);
        std::printf("exe=%s\n", qPrintable(AppInfo::executablePath()));
        std::fflush(stdout);
        return;
    }

    const QString folder = Sandbox::current().root() + QLatin1String("/bin");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QLatin1String("/programa");
    const QString self = AppInfo::executablePath();
    EXPECT_EQ(self, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    ASSERT_TRUE(QFile::copy(self, program));

    const QString replaced = Sandbox::current().root() + QLatin1String("/replaced");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_APPINFO_REPLACED"), replaced);
    child.setProcessEnvironment(env);
    child.start(program, {QStringLiteral("--gtest_filter=AppInfo.ReplacedProgramFileIsNamedByItsPath")});
    ASSERT_TRUE(child.waitForStarted());

    // An upgrade: the new file is renamed over the running one.
    ASSERT_TRUE(QFile::copy(self, program + QLatin1String(".new")));
    ASSERT_EQ(::rename(QFile::encodeName(program + QLatin1String(".new")).constData(),
                       QFile::encodeName(program).constData()),
              0);
    ASSERT_TRUE(writeFile(replaced, "1"));
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray expected = "exe=" + program.toUtf8() + "\n";
    EXPECT_TRUE(child.readAllStandardOutput().contains(expected));
}
