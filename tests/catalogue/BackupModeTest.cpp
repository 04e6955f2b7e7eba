// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include "Sandbox.h"

// The "--backup" mode of the program, run as its own process.
namespace {

QString home()
{
    return Sandbox::current().home();
}

QString archive()
{
    return Sandbox::current().support() + QStringLiteral("/archivo");
}

// Expected standard output of a complete run. The tests compare whole strings, so the count, the
// archive path, the final newline and the absence of further output are checked together.
QString line(int n)
{
    return QStringLiteral("Respaldo completo: %1 archivo(s) nuevos o actualizados en %2\n").arg(n).arg(archive());
}

// Even numbers become Claude transcripts and odd ones Codex logs: 7 gives four and three. The
// number is part of the file name, so two files cannot share a path although the folders repeat,
// and the length grows with it, so mixed-up copies would differ.
void makeTranscripts(int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray body = QByteArray("{\"type\":\"user\",\"sessionId\":\"s") + QByteArray::number(i)
                                + "\",\"message\":{\"role\":\"user\",\"content\":\"hola\"}}\n";
        if (i % 2 == 0)
            writeFile(home() + QStringLiteral("/.claude/projects/-home-ana-p%1/s%2.jsonl").arg(i % 5).arg(i),
                      body.repeated(200 + i * 37));
        else
            writeFile(home() + QStringLiteral("/.codex/sessions/2026/01/%1/rollout-%2.jsonl").arg(10 + i % 3).arg(i),
                      body.repeated(200 + i * 37));
    }
}

} // namespace

TEST(BackupMode, CountsNewFilesThenNothingOnTheSecondRun)
{
    makeTranscripts(7);
    const ProcessRun first = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(first.out), line(7));

    // With both options given, the output is still just the backup line: `--backup` takes
    // precedence over `--list`.
    const ProcessRun second =
        runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--list"), QStringLiteral("--backup")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(second.out), line(0));

    // Same size, the source's time moved from its copy's: under 1.0 s the
    // file counts as unchanged, from 1.0 s on it is copied and the copy
    // takes the source's time.
    const QByteArray source = QFile::encodeName(home() + QStringLiteral("/.claude/projects/-home-ana-p0/s0.jsonl"));
    const QByteArray copy = QFile::encodeName(archive() + QStringLiteral("/-home-ana-p0/s0.jsonl"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    const timespec archivedAt = st.st_mtim;
    // The order matters. The shorter shift copies nothing, so the copy still carries `archivedAt`
    // when the second shift is applied. The other way round, the copy would have moved on by one
    // second and 999999999 ns would lie just 1 ns from its new time.
    for (const auto& [shiftNs, copied] : {std::pair{999999999L, 0}, std::pair{1000000000L, 1}}) {
        SCOPED_TRACE(shiftNs);
        // The sum is made in whole nanoseconds and split again so that the carry reaches the
        // seconds. From 100 s and 5 ns, a shift of 999999999 gives 101000000004, that is 101 s and
        // 4 ns. utimensat refuses a nanosecond field of 1000000000 or more.
        const long long ns = static_cast<long long>(archivedAt.tv_sec) * 1000000000LL + archivedAt.tv_nsec + shiftNs;
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000LL), long(ns % 1000000000LL)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);
        EXPECT_EQ(QString::fromUtf8(runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")}).out),
                  line(copied));
        ASSERT_EQ(::stat(copy.constData(), &st), 0);
        const timespec expected = copied ? times[1] : archivedAt;
        EXPECT_EQ(st.st_mtim.tv_sec, expected.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, expected.tv_nsec);
    }
}

TEST(BackupMode, WorksOnAFirstRunWithoutSupportFolder)
{
    // The home holds no transcripts here, so the count is zero, yet the pass must still create the
    // support folder and the archive inside it.
    QDir(Sandbox::current().support()).removeRecursively();
    const ProcessRun r = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), line(0));
    EXPECT_TRUE(QFileInfo(archive()).isDir());
    // The mask is hexadecimal because Qt gives each class of user one hex digit: 0x0070 is the
    // group and 0x0007 the others. An octal 0077 would test different bits.
    EXPECT_EQ(QFileInfo(Sandbox::current().support()).permissions() & 0x0077,
              QFileDevice::Permissions{}); // group and others shut out
}

TEST(BackupMode, TwoPassesStartedTogetherLeaveEveryCopyWhole)
{
    makeTranscripts(50);
    const QStringList env = Sandbox::current().environment();
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setEnvironment(env);
        p->setProgram(QStringLiteral(QV_PROGRAM));
        p->setArguments({QStringLiteral("--backup")});
    }
    // Both are started before either is waited for, so that their passes can overlap.
    a.start();
    b.start();
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    // Between them every file is copied exactly once.
    const QString both = QString::fromUtf8(a.readAllStandardOutput() + b.readAllStandardOutput());
    // One process must report all 50 and the other none. A split such as 30 and 20 fails, even
    // though it adds up: the second pass has to find the work of the first complete.
    EXPECT_TRUE(both == line(50) + line(0) || both == line(0) + line(50)) << qPrintable(both);

    int compared = 0;
    QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = QDir(home()).relativeFilePath(source);
        if (!rel.startsWith(QStringLiteral(".claude/")) && !rel.startsWith(QStringLiteral(".codex/")))
            continue;
        // The prefixes cut off are 17 characters for ".claude/projects/" and 16 for
        // ".codex/sessions/". So ".claude/projects/-home-ana-p0/s0.jsonl" is looked up as
        // "-home-ana-p0/s0.jsonl" directly below the archive, while Codex logs sit under
        // "codex/sessions/".
        const QString copy = rel.startsWith(QStringLiteral(".claude/projects/"))
                                 ? QString(archive() + u'/' + rel.mid(17))
                                 : QString(archive() + QStringLiteral("/codex/sessions/") + rel.mid(16));
        EXPECT_EQ(readFile(copy), readFile(source)) << qPrintable(rel);
        ++compared;
    }
    // Without this count the loop would also pass if the walk found no source at all.
    EXPECT_EQ(compared, 50);
    QDirIterator left(archive(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (left.hasNext()) {
        EXPECT_FALSE(left.next().contains(QStringLiteral(".qvtmp-")));
        ++files;
    }
    EXPECT_EQ(files, 50);
}

TEST(BackupMode, APassKilledMidwayLeavesTheOldCopyOrTheNewOneNeverHalf)
{
    const QString source = home() + QStringLiteral("/.claude/projects/-home-ana-big/s.jsonl");
    const QString copy = archive() + QStringLiteral("/-home-ana-big/s.jsonl");
    const QByteArray before = QByteArray("{\"type\":\"user\"}\n").repeated(1000);
    writeFile(source, before);
    ASSERT_EQ(runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")}).exitCode, 0);

    // The new version starts with the old 16000 bytes and adds 48 MiB, which gives the kill time
    // to land during the copy. A half-written copy would have a size between the two and equal
    // neither.
    const QByteArray after =
        before + QByteArray("{\"type\":\"assistant\",\"text\":\"") + QByteArray(48 << 20, 'x') + "\"}\n";
    writeFile(source, after);
    for (int delayMs : {5, 20, 60}) {
        SCOPED_TRACE(delayMs);
        QProcess p;
        p.setEnvironment(Sandbox::current().environment());
        p.start(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(delayMs);
        // This sends SIGKILL, which a process cannot catch, so the pass gets no chance to tidy up.
        // If it had already finished, the copy equals `after`, which is accepted too.
        p.kill();
        p.waitForFinished();
        const QByteArray now = readFile(copy);
        EXPECT_TRUE(now == before || now == after) << now.size();
    }
    // The next pass completes the copy and clears what the killed ones left.
    ASSERT_EQ(runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")}).exitCode, 0);
    EXPECT_EQ(readFile(copy), after);
    EXPECT_EQ(QDir(archive() + QStringLiteral("/-home-ana-big")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("s.jsonl")});
}

TEST(BackupMode, CopiesThatFailOnAFullDiskAreToldAndEndTheRunWithAFailure)
{
    // The archive on a file system of 64 KB: the pass copies what fits and
    // says how many copies it could not write, so the timer's unit shows it.
    QDir().mkpath(archive());
    const QByteArray at = QFile::encodeName(archive());
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // The destructor also runs when a failed ASSERT returns early from the test, so the mount does
    // not outlive it. MNT_DETACH takes it off even while something still has it open.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{at};
    // The two small files take about 15 and 18 KB and would fit in 64 KB together; the one of 300
    // KB cannot fit in any order.
    makeTranscripts(2);
    writeFile(home() + QStringLiteral("/.claude/projects/-home-ana-big/grande.jsonl"), QByteArray(300 * 1024, ' '));
    const ProcessRun r = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--backup")});
    EXPECT_EQ(r.exitCode, 1);
    // The copies run side by side, so while the big one fills the disk a
    // small one may fail too: what is fixed is that every file is counted
    // once and that the big one is among the failures.
    const QRegularExpression told(QStringLiteral("^Respaldo incompleto: (\\d+) archivo\\(s\\) nuevos o actualizados en "
                                                 "(.+); (\\d+) no se pudieron copiar\n$"));
    const QRegularExpressionMatch m = told.match(QString::fromUtf8(r.out));
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    EXPECT_EQ(m.captured(2), archive());
    const int copied = m.captured(1).toInt();
    const int failed = m.captured(3).toInt();
    EXPECT_GE(failed, 1);
    EXPECT_EQ(copied + failed, 3);
    // The failed file must not show up under its final name, not even in part.
    EXPECT_FALSE(QFileInfo::exists(archive() + QStringLiteral("/-home-ana-big/grande.jsonl")));
}
