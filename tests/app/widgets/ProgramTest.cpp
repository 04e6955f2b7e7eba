// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program as a real process: on a real X server (Xvfb), with
// no display at all, and its desktop entry as `cmake --install` puts it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTest>

#include "Sandbox.h"
#include "catalogue/Paths.h"

using namespace Qt::StringLiterals;

namespace {

// A private X server on a free display number.
class XServer
{
public:
    XServer()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s, u"-screen"_s,
                                   u"0"_s, u"1280x800x24"_s});
        if (m_server.waitForStarted(10000) && m_server.waitForReadyRead(10000))
            m_display = u':' + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

QStringList programEnv(const QString& display)
{
    QStringList env = Sandbox::current().environment();
    env.removeIf([](const QString& e) {
        return e.startsWith(u"QT_QPA_PLATFORM="_s) || e.startsWith(u"DISPLAY="_s)
               || e.startsWith(u"WAYLAND_DISPLAY="_s);
    });
    if (!display.isEmpty())
        env << u"DISPLAY="_s + display;
    return env;
}

TEST(WindowedProgram, WithoutADisplayItSaysSoAndExitsOne)
{
    // No display at all, and one named that cannot be reached: a message,
    // status 1, no crash.
    for (const QStringList& extra : {QStringList{}, QStringList{u"DISPLAY=:4243"_s}}) {
        const ProcessRun run = runProcess(QStringLiteral(QV_PROGRAM), {u"--desconocido"_s}, extra, 30000);
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains("necesita un escritorio gr")) << run.err.constData();
    }
    // The command-line modes still run without one.
    const ProcessRun list = runProcess(QStringLiteral(QV_PROGRAM), {u"--list"_s});
    EXPECT_EQ(list.exitCode, 0);
}

TEST(WindowedProgram, OnARealDisplayItRunsOnceAndQuitsOnSigterm)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty());
    const QString cache = Paths::cacheFile();
    const QString socket = Paths::support() + u"/instancia.sock"_s;

    QProcess first;
    first.setEnvironment(programEnv(x.display()));
    first.start(QStringLiteral(QV_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first rescan writes the scan cache; the instance listens.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(cache) && QFile::exists(socket); }, 60000))
        << first.readAllStandardError().constData();

    // The main window is on the screen, at least 1000 × 600.
    QSize shown;
    ASSERT_TRUE(waitFor(
        [&] {
            const ProcessRun tree = runProcess(u"xwininfo"_s, {u"-root"_s, u"-tree"_s}, {u"DISPLAY="_s + x.display()});
            const QRegularExpression line(uR"re("Quorvantel AI Pro":.*\s(\d+)x(\d+)\+)re"_s);
            for (const QString& l : QString::fromUtf8(tree.out).split(u'\n'))
                if (const auto m = line.match(l); m.hasMatch() && m.captured(1).toInt() > shown.width())
                    shown = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            return shown.width() > 1; // Qt's own 1 × 1 helper window carries the title too
        },
        30000));
    EXPECT_GE(shown.width(), 1000);
    EXPECT_GE(shown.height(), 600);

    // Later starts hand over and leave at once: plain, and with an address.
    for (const QStringList& args : {QStringList{}, QStringList{u"quorvantel://new?path=/tmp"_s}}) {
        // One that took the lead instead would stay and be cut off here.
        const ProcessRun again = runProcess(QStringLiteral(QV_PROGRAM), args, {u"DISPLAY="_s + x.display()}, 30000);
        EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    // SIGTERM quits as "Salir" does: the quit handlers run (the instance
    // gives its socket up) and the status is 0.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(socket));
}

// The ids of the shown windows whose name holds `name`, widest first.
QStringList shownWindows(const QString& display, const QString& name)
{
    const ProcessRun found =
        runProcess(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, name}, {u"DISPLAY="_s + display});
    QList<std::pair<int, QString>> sized;
    for (const QByteArray& id : found.out.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const ProcessRun geometry =
            runProcess(u"xdotool"_s, {u"getwindowgeometry"_s, QString::fromLatin1(id)}, {u"DISPLAY="_s + display});
        const auto m = QRegularExpression(uR"(Geometry: (\d+)x)"_s).match(QString::fromUtf8(geometry.out));
        sized.append({m.hasMatch() ? m.captured(1).toInt() : 0, QString::fromLatin1(id.trimmed())});
    }
    std::sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ids;
    for (const auto& s : sized)
        if (s.first > 1)
            ids << s.second;
    return ids;
}

// Keys typed into the window `id` through the X server's test extension.
void typeInto(const QString& display, const QString& id, const QString& keys)
{
    runProcess(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, id}, {u"DISPLAY="_s + display});
    runProcess(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys}, {u"DISPLAY="_s + display});
}

TEST(WindowedProgram, WithTheVaultWindowOpenEveryQuitEndsTheProcess)
{
    // The main window only hides when asked to close, so a quit that asked
    // every window first stayed whenever it reached the main window before
    // the vault's. Twenty rounds of each way to quit, the vault shown.
    XServer x;
    ASSERT_FALSE(x.display().isEmpty());
    const QString socket = Paths::support() + u"/instancia.sock"_s;
    struct Way
    {
        const char* name;
        std::function<void(QProcess&, const QString& main)> quit;
    };
    const Way ways[] = {
        {"SIGTERM", [](QProcess& p, const QString&) { ::kill(pid_t(p.processId()), SIGTERM); }},
        {"SIGHUP", [](QProcess& p, const QString&) { ::kill(pid_t(p.processId()), SIGHUP); }},
        {"Salir", [&x](QProcess&, const QString& main) { typeInto(x.display(), main, u"ctrl+q"_s); }},
    };
    for (const Way& way : ways) {
        qint64 longest = 0;
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(way.name) + " round " + std::to_string(round));
            QProcess program;
            program.setEnvironment(programEnv(x.display()));
            program.start(QStringLiteral(QV_PROGRAM), {});
            ASSERT_TRUE(program.waitForStarted());
            QStringList main;
            ASSERT_TRUE(waitFor(
                [&] {
                    main = shownWindows(x.display(), u"Quorvantel AI Pro"_s);
                    return QFile::exists(socket) && !main.isEmpty();
                },
                60000))
                << program.readAllStandardError().constData();
            ASSERT_TRUE(waitFor(
                [&] {
                    if (!shownWindows(x.display(), u"segura"_s).isEmpty())
                        return true;
                    typeInto(x.display(), main.first(), u"ctrl+shift+b"_s);
                    return !shownWindows(x.display(), u"segura"_s).isEmpty();
                },
                30000));
            QElapsedTimer clock;
            clock.start();
            way.quit(program, main.first());
            // A generous bound for a loaded machine; the time it took is
            // printed below.
            ASSERT_TRUE(program.waitForFinished(20000));
            longest = std::max(longest, clock.elapsed());
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
            EXPECT_FALSE(QFile::exists(socket));
        }
        std::printf("%s: 20 of 20 quits ended the program, the longest after %lld ms\n", way.name, longest);
    }
}

TEST(WindowedProgram, TwoSimultaneousFirstStartsLeaveOneInstance)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty());
    QProcess a;
    QProcess b;
    a.setEnvironment(programEnv(x.display()));
    b.setEnvironment(programEnv(x.display()));
    a.start(QStringLiteral(QV_PROGRAM), {});
    b.start(QStringLiteral(QV_PROGRAM), {});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    // One hands over to the other and leaves with 0; the other stays.
    ASSERT_TRUE(waitFor([&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; }, 30000));
    QProcess& gone = a.state() == QProcess::NotRunning ? a : b;
    QProcess& stays = &gone == &a ? b : a;
    EXPECT_EQ(gone.exitCode(), 0) << gone.readAllStandardError().constData();
    QTest::qWait(300);
    EXPECT_EQ(stays.state(), QProcess::Running);
    stays.terminate();
    EXPECT_TRUE(stays.waitForFinished(20000));
}

TEST(WindowedProgram, TheInstalledDesktopEntryIsValid)
{
    const QString prefix = Sandbox::current().root() + u"/prefijo"_s;
    const ProcessRun install =
        runProcess(u"cmake"_s, {u"--install"_s, QStringLiteral(QV_BINARY_DIR), u"--prefix"_s, prefix}, {}, 120000);
    ASSERT_EQ(install.exitCode, 0) << install.err.constData();
    const QString entry = prefix + u"/share/applications/com.ostermallevinder.quorvantelai.desktop"_s;
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(QFile::exists(prefix + u"/share/icons/hicolor/scalable/apps/com.ostermallevinder.quorvantelai.svg"_s));
    const ProcessRun check = runProcess(u"desktop-file-validate"_s, {entry});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
    EXPECT_TRUE(check.out.trimmed().isEmpty()) << check.out.constData();
    const QByteArray text = readFile(entry);
    for (const char* line : {"Name=Quorvantel AI Pro\n", "Exec=QuorvantelAI %u\n",
                             "MimeType=x-scheme-handler/quorvantel;\n", "StartupNotify=true\n"})
        EXPECT_TRUE(text.contains(line)) << line;
}

} // namespace
