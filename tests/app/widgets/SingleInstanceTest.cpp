// SPDX-License-Identifier: GPL-3.0-or-later
// One windowed instance per support folder: the lock, the socket, what a
// later start hands over, and what the listener refuses. The program itself
// is started as a real second process.
#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include "newsession/widgets/NewSessionSheet.h"
#include "AppShellSupport.h"
#include "app/widgets/SingleInstance.h"
#include "catalogue/Paths.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// The folder a new-session request carries: the window's sheet, once shown,
// takes it over from the window model (and is closed again here).
std::optional<QString> requestedFolder(WindowModel* model)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<NewSessionSheet*>(w); sheet && sheet->isVisible()) {
            const std::optional<QString> folder(sheet->form().customFolder);
            sheet->reject();
            return folder;
        }
    return model->newSessionFolder();
}

QString folder(const QString& name)
{
    const QString path = Sandbox::current().root() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

// The program started like the desktop starts it, with a display named but
// never opened (a later start hands over before it opens one).
QProcess* startProgram(const QStringList& args, QObject* parent)
{
    auto* p = new QProcess(parent);
    QStringList env = Sandbox::current().environment();
    env.removeIf([](const QString& e) { return e.startsWith(u"QT_QPA_PLATFORM="_s); });
    env << u"DISPLAY=:4242"_s << u"XDG_ACTIVATION_TOKEN=token-de-prueba"_s;
    p->setEnvironment(env);
    p->start(QStringLiteral(QV_PROGRAM), args);
    return p;
}

TEST(SingleInstance, TheFirstListensAndALaterStartHandsOver)
{
    const QString dir = Paths::support();
    SingleInstance first(dir);
    ASSERT_EQ(first.start({}, {}), SingleInstance::Role::First);
    EXPECT_TRUE(QFile::exists(first.socketPath()));
    QSignalSpy got(&first, &SingleInstance::received);

    // A later start over the same folder, in a process of its own.
    std::unique_ptr<QProcess> second(startProgram({u"quorvantel://new?path=/tmp"_s, u"--desconocido"_s}, nullptr));
    ASSERT_TRUE(got.wait(10000));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(got.first().at(0).toStringList(), QStringList{u"quorvantel://new?path=/tmp"_s});
    EXPECT_EQ(got.first().at(1).toString(), u"token-de-prueba"_s);

    // Another support folder runs apart.
    SingleInstance other(folder(u"otro"_s));
    EXPECT_EQ(other.start({}, {}), SingleInstance::Role::First);
}

TEST(SingleInstance, TheLockDecidesAndAStaleSocketIsReplaced)
{
    const QString dir = folder(u"soporte"_s);
    // A crashed instance left its socket file behind: not trusted, replaced.
    ASSERT_TRUE(writeFile(dir + u"/instancia.sock"_s, "basura"));
    SingleInstance first(dir);
    ASSERT_TRUE(first.takeLock());
    // While the first holds the lock, nobody else becomes the first, and a
    // start that finds nobody answering says so.
    SingleInstance second(dir);
    EXPECT_FALSE(second.takeLock());
    EXPECT_TRUE(second.error().isEmpty());
    EXPECT_EQ(second.handOver({}, {}, 300), SingleInstance::Role::Failed);
    EXPECT_FALSE(second.error().isEmpty());

    ASSERT_TRUE(first.listen());
    QSignalSpy got(&first, &SingleInstance::received);
    QLocalSocket s;
    s.connectToServer(first.socketPath());
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write(R"({"addresses":[],"token":""})"
            "\n");
    ASSERT_TRUE(got.wait(20000));
    EXPECT_TRUE(got.first().at(0).toStringList().isEmpty()); // show the main window
}

TEST(SingleInstance, OverlongAndBrokenMessagesAreDropped)
{
    SingleInstance first(folder(u"soporte"_s));
    ASSERT_EQ(first.start({}, {}), SingleInstance::Role::First);
    QSignalSpy got(&first, &SingleInstance::received);

    QLocalSocket big;
    big.connectToServer(first.socketPath());
    ASSERT_TRUE(big.waitForConnected(2000));
    big.write(QByteArray(SingleInstance::maxMessageBytes + 10, 'x'));
    big.flush();
    QLocalSocket broken;
    broken.connectToServer(first.socketPath());
    ASSERT_TRUE(broken.waitForConnected(2000));
    broken.write("no es json\n");
    broken.flush();
    EXPECT_TRUE(waitFor([&] { return big.state() == QLocalSocket::UnconnectedState; }, 20000));
    EXPECT_TRUE(waitFor([&] { return broken.state() == QLocalSocket::UnconnectedState; }, 20000));
    EXPECT_EQ(got.size(), 0);
}

TEST(SingleInstance, TwoSimultaneousFirstStartsLeaveOneInstance)
{
    const QString dir = folder(u"soporte"_s);
    // Both only take the lock; whichever loses must hand over.
    SingleInstance a(dir);
    SingleInstance b(dir);
    const bool aFirst = a.takeLock();
    const bool bFirst = b.takeLock();
    EXPECT_NE(aFirst, bFirst);
}

TEST(SingleInstance, ASecondStartHandsItsAddressToTheStore)
{
    // The support folder of this test process is the program's too.
    std::shared_ptr<Prompter::Answers> answers = std::make_shared<Prompter::Answers>();
    Prompter::install(answers);
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    SingleInstance instance(Paths::support());
    ASSERT_EQ(instance.start({}, {}), SingleInstance::Role::First);
    QObject::connect(&instance, &SingleInstance::received, app.get(), &QuorvantelApp::handle);
    app->handle({});
    WindowModel* main = app->store().mainWindow();

    const QString target = folder(u"proyecto con espacio"_s);
    const QString address = u"quorvantel://new?path="_s + QString::fromUtf8(QUrl::toPercentEncoding(target, "/"));
    // It hands over and leaves by itself; one that took the lead would stay.
    std::unique_ptr<QProcess> second(startProgram({address}, nullptr));
    ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return main->showNewSession(); }));
    // The window's sheet takes the folder over: its folder and its name.
    NewSessionSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible())
                sheet = s;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->form().customFolder, QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(sheet->form().name, u"proyecto con espacio"_s);
    EXPECT_FALSE(main->newSessionFolder().has_value());

    // An invalid address reaches nothing; the window still comes forward.
    sheet->reject();
    EXPECT_FALSE(main->showNewSession());
    app->scenes().mainWindow()->close();
    second.reset(startProgram({u"quorvantel://otro?path=/tmp"_s}, nullptr));
    ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return app->scenes().mainWindow()->isVisible(); }));
    QTest::qWait(500);
    EXPECT_FALSE(main->showNewSession());
    EXPECT_FALSE(main->newSessionFolder().has_value());
    app.reset();
    Prompter::install(nullptr);
}

// The first instance of these tests lives in the test process, with the
// store of the program; each later start is the real program.
struct FirstInstance
{
    FirstInstance() : answers(std::make_shared<Prompter::Answers>())
    {
        Prompter::install(answers);
        app = std::make_unique<QuorvantelApp>();
    }
    ~FirstInstance()
    {
        instance.reset();
        app.reset();
        Prompter::install(nullptr);
    }
    // Becomes the first the way the program does: the lock, then the socket.
    bool take()
    {
        instance = std::make_unique<SingleInstance>(Paths::support());
        if (!instance->takeLock() || !instance->listen())
            return false;
        QObject::connect(instance.get(), &SingleInstance::received, app.get(), &QuorvantelApp::handle);
        return true;
    }
    WindowModel* main() { return app->store().mainWindow(); }

    std::shared_ptr<Prompter::Answers> answers;
    std::unique_ptr<QuorvantelApp> app;
    std::unique_ptr<SingleInstance> instance;
};

TEST(SingleInstance, WhatAFileManagerHandsOverOpensItsFolderAndNothingElse)
{
    FirstInstance first;
    ASSERT_TRUE(waitFor([&] { return !first.app->store().loading(); }, 120000));
    ASSERT_TRUE(first.take());
    first.app->handle({});
    WindowModel* main = first.main();

    const QString target = folder(u"año #1 %41 & a+b ?x"_s);
    const QString canonical = QFileInfo(target).canonicalFilePath();
    const QString file = target + u"/notas.txt"_s;
    ASSERT_TRUE(writeFile(file, "x"));
    struct Case
    {
        QString argument;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {u"quorvantel://new?path="_s + QString::fromUtf8(QUrl::toPercentEncoding(target)), canonical},
        {target, canonical},
        {QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded), canonical},
        {u"/"_s, std::nullopt},
        {file, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        main->setShowNewSession(false);
        main->setNewSessionFolder(std::nullopt);
        std::unique_ptr<QProcess> second(startProgram({c.argument}, nullptr));
        ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
        if (c.folder) {
            ASSERT_TRUE(waitFor([&] { return main->showNewSession(); }));
            EXPECT_EQ(requestedFolder(main), c.folder);
        } else {
            QTest::qWait(600); // the sheet would be on its way by now
            EXPECT_FALSE(main->showNewSession());
            EXPECT_FALSE(main->newSessionFolder().has_value());
        }
    }
}

TEST(SingleInstance, AKilledFirstInstanceDoesNotSwallowTheAddress)
{
    // A real first instance, offscreen, with a stand-in xdg-mime on PATH
    // that records its calls and knows no handler yet.
    const QString bin = folder(u"bin"_s);
    const QString log = Sandbox::current().root() + u"/xdg-mime.log"_s;
    ASSERT_TRUE(writeFile(bin + u"/xdg-mime"_s, "#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n"));
    QFile::setPermissions(bin + u"/xdg-mime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess killed;
    QStringList env = Sandbox::current().environment();
    env.removeIf([](const QString& e) { return e.startsWith(u"QT_QPA_PLATFORM="_s) || e.startsWith(u"PATH="_s); });
    env << u"QT_QPA_PLATFORM=offscreen"_s << u"PATH="_s + bin + u':' + qEnvironmentVariable("PATH");
    killed.setEnvironment(env);
    killed.start(QStringLiteral(QV_PROGRAM), {});
    const QString socket = Paths::support() + u"/instancia.sock"_s;
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); }, 60000)) << killed.readAllStandardError().constData();
    // At start it made itself the scheme's handler, since none was set.
    ASSERT_TRUE(waitFor([&] { return readFile(log).contains("default com."); }, 20000));
    EXPECT_EQ(readFile(log), "query default x-scheme-handler/quorvantel\n"
                             "default com.ostermallevinder.quorvantelai.desktop x-scheme-handler/quorvantel\n");
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(socket)); // left behind

    // The next start finds the lock free: it becomes the first instance,
    // replaces the dead socket and opens the address it was given.
    FirstInstance next;
    ASSERT_TRUE(waitFor([&] { return !next.app->store().loading(); }, 120000));
    ASSERT_TRUE(next.take());
    const QString target = folder(u"tras el cierre"_s);
    const QString address = u"quorvantel://new?path="_s + QString::fromUtf8(QUrl::toPercentEncoding(target));
    next.app->handle({address});
    ASSERT_TRUE(waitFor([&] { return next.main()->showNewSession(); }));
    EXPECT_EQ(requestedFolder(next.main()), QFileInfo(target).canonicalFilePath());

    // And later starts reach it over the new socket.
    next.main()->setShowNewSession(false);
    next.main()->setNewSessionFolder(std::nullopt);
    std::unique_ptr<QProcess> later(startProgram({target}, nullptr));
    ASSERT_TRUE(waitFor([&] { return later->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(later->exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return next.main()->showNewSession(); }));
    EXPECT_EQ(requestedFolder(next.main()), QFileInfo(target).canonicalFilePath());
}

} // namespace

namespace {

int shownSheets()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible())
            ++n;
    return n;
}

} // namespace

TEST(SingleInstance, HundredsOfAddressesOpenOneSheetAndABoundedFewWait)
{
    FirstInstance first;
    ASSERT_TRUE(first.take());
    ASSERT_TRUE(waitFor([&] { return !first.app->store().loading(); }, 120000));
    first.app->handle({});

    // A start with 100 addresses: one sheet, 15 more folders waiting, the
    // rest dropped.
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << u"quorvantel://new?path="_s
                       + QString::fromUtf8(QUrl::toPercentEncoding(folder(u"muchas/%1"_s.arg(i)), "/"));
    std::unique_ptr<QProcess> second(startProgram(hundred, nullptr));
    ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return shownSheets() == 1; }));
    QTest::qWait(1500);
    EXPECT_EQ(shownSheets(), 1);
    EXPECT_EQ(first.app->store().waitingFolders(), 15);

    // One message of 1,200 addresses changes neither.
    const QString one = u"quorvantel://new?path="_s + QString::fromUtf8(QUrl::toPercentEncoding(folder(u"una"_s), "/"));
    second.reset(startProgram(QStringList(1200, one), nullptr));
    ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    QTest::qWait(1500);
    EXPECT_EQ(shownSheets(), 1);
    EXPECT_EQ(first.app->store().waitingFolders(), Store::maxWaitingFolders);

    // Closing the sheet brings the next folder's.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<NewSessionSheet*>(w); s && s->isVisible())
            s->reject();
    ASSERT_TRUE(waitFor([&] { return shownSheets() == 1; }));
    EXPECT_EQ(first.app->store().waitingFolders(), Store::maxWaitingFolders - 1);
    std::printf("100 addresses: 1 sheet shown; 1,200 more: still 1 sheet, %d folders waiting\n",
                Store::maxWaitingFolders);
}
