// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>

#include "Sandbox.h"
#include "base/Spawn.h"
#include "terminals/DropText.h"
#include "terminals/ProcessInfo.h"

namespace {

QUrl file(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(DropText, QuotesEachPathAsOneWord)
{
    struct Case
    {
        QList<QUrl> urls;
        QString text;
    } cases[] = {
        {{file(QStringLiteral("/tmp/a b/(x) 'q' \"d\" $HOME ñ.txt"))},
         QStringLiteral("/tmp/a\\ b/\\(x\\)\\ \\'q\\'\\ \\\"d\\\"\\ \\$HOME\\ ñ.txt ")},
        {{file(QStringLiteral("/a/b")), file(QStringLiteral("/c/d"))}, QStringLiteral("/a/b /c/d ")},
        {{file(QStringLiteral("/a/line\nbreak"))}, {}},
        {{file(QStringLiteral("/a/line\nbreak")), file(QStringLiteral("/ok"))}, QStringLiteral("/ok ")},
        {{QUrl(QStringLiteral("https://example.com/x")), file(QStringLiteral("/ok"))}, QStringLiteral("/ok ")},
        {{file(QStringLiteral("/Az09/._-+,:@%=")),}, QStringLiteral("/Az09/._-+,:@%= ")},
        {{file(QStringLiteral("/x/~a\\b;c&d|e*f?g")),}, QStringLiteral("/x/\\~a\\\\b\\;c\\&d\\|e\\*f\\?g ")},
        {{file(QStringLiteral("/c1/\u0085"))}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_EQ(DropText::text(c.urls), c.text);
    }
}

TEST(DropText, ShellGetsThePathsBackByteForByte)
{
    const QStringList paths = {
        QStringLiteral("/tmp/a b/(x) 'q' \"d\" $HOME ñ.txt"),
        QStringLiteral("/tmp/`uname`;echo x&&y|z>w<v*?[a]{b,c}!#~\\"),
        QStringLiteral("/tmp/tab\there"),
    };
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(file(p));
    // The tab makes the last path unusable: only the first two come back.
    const QString text = DropText::text(urls);
    Spawn::Options run;
    run.program = QStringLiteral("/bin/sh");
    run.arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + text};
    const Spawn::Outcome out = Spawn::run(run);
    ASSERT_TRUE(out.succeeded()) << out.output.constData();
    EXPECT_EQ(out.output, (paths.at(0) + QLatin1Char('\n') + paths.at(1) + QLatin1Char('\n')).toUtf8());
}

TEST(ProcessInfo, CurrentFolderOfALiveAndAMissingProcess)
{
    QDir::setCurrent(Sandbox::current().home());
    EXPECT_EQ(ProcessInfo::currentFolder(::getpid()), QDir::currentPath());
    EXPECT_FALSE(ProcessInfo::currentFolder(0x3ffffff).has_value());
    EXPECT_FALSE(ProcessInfo::currentFolder(-1).has_value());
}

TEST(ProcessInfo, GroupBelongsToItsSessionOnly)
{
    EXPECT_TRUE(ProcessInfo::groupInSession(::getpgrp(), ::getsid(0)));
    EXPECT_FALSE(ProcessInfo::groupInSession(::getpgrp(), ::getsid(0) + 1));
    EXPECT_FALSE(ProcessInfo::groupInSession(0x3ffffff, ::getsid(0)));
    EXPECT_FALSE(ProcessInfo::groupInSession(1, 1));
}
