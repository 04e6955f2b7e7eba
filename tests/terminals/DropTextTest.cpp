// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#include "Sandbox.h"
#include "base/Spawn.h"
#include "terminals/DropText.h"
#include "terminals/ProcessInfo.h"

namespace {

// Checks the shell text made from dropped file URLs, and the folder and session lookups for
// process ids. The text is first compared with fixed expectations and then passed to a real shell,
// which has to print the same paths back. The process tests ask about this process, about ids that
// no process has, and about a forked group whose leader has already exited.
QUrl file(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(DropText, QuotesEachPathAsOneWord)
{
    // Each accepted path ends in one space, so `/a/b` and `/c/d` join as `/a/b /c/d `. A path with
    // a control character is left out whole, as is a URL that is no local file, while their
    // neighbours stay.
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
        {{
             file(QStringLiteral("/Az09/._-+,:@%=")),
         },
         QStringLiteral("/Az09/._-+,:@%= ")},
        {{
             file(QStringLiteral("/x/~a\\b;c&d|e*f?g")),
         },
         QStringLiteral("/x/\\~a\\\\b\\;c\\&d\\|e\\*f\\?g ")},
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
    // printf repeats its format for each argument, so a path that the shell split or expanded
    // would show up as extra or changed lines.
    run.arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + text};
    const Spawn::Outcome out = Spawn::run(run);
    ASSERT_TRUE(out.succeeded()) << out.output.constData();
    EXPECT_EQ(out.output, (paths.at(0) + QLatin1Char('\n') + paths.at(1) + QLatin1Char('\n')).toUtf8());
}

TEST(ProcessInfo, CurrentFolderOfALiveAndAMissingProcess)
{
    QDir::setCurrent(Sandbox::current().home());
    EXPECT_EQ(ProcessInfo::currentFolder(::getpid()), QDir::currentPath());
    // 0x3ffffff is 67108863, above the highest process id Linux can hand out (4194304), so it
    // cannot hit a live process by chance.
    EXPECT_FALSE(ProcessInfo::currentFolder(0x3ffffff).has_value());
    EXPECT_FALSE(ProcessInfo::currentFolder(-1).has_value());
}

TEST(ProcessInfo, GroupBelongsToItsSessionOnly)
{
    // A session of our own: the test's own group and session may belong to a
    // parent outside this process namespace, where their ids read as 0.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t leader = ::fork();
    ASSERT_GE(leader, 0);
    if (leader == 0) {
        ::close(ready[0]);
        ::setsid();
        const pid_t member = ::fork();
        if (member == 0) {
            ::close(ready[1]);
            ::pause();
            ::_exit(0);
        }
        // The leader leaves; the member keeps the group and session alive.
        const char byte = 'r';
        (void)!::write(ready[1], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the leader has passed setsid() and the second fork. Had it died earlier, its
    // end of the pipe would close and read() would return 0.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::waitpid(leader, nullptr, 0);

    // The leader is already reaped here, but its id still names the group and session because the
    // member remains in them.
    EXPECT_TRUE(ProcessInfo::groupInSession(leader, leader));
    EXPECT_FALSE(ProcessInfo::groupInSession(leader, leader + 1));
    EXPECT_FALSE(ProcessInfo::groupInSession(0x3ffffff, leader));
    EXPECT_FALSE(ProcessInfo::groupInSession(1, 1));
    if (::getpgrp() >= 2 && ::getsid(0) >= 2) {
        EXPECT_TRUE(ProcessInfo::groupInSession(::getpgrp(), ::getsid(0)));
    }
    ::kill(-leader, SIGKILL);
}
