// SPDX-License-Identifier: GPL-3.0-or-later
#include <csignal>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/SmartProcess.h"

namespace {

// How a run ended, as its callbacks told it.
struct Ending
{
    std::mutex lock;
    bool done = false;
    int status = -1;
    QString failure;
};

std::shared_ptr<Ending> run(const QByteArray& script, bool terminate = false)
{
    const QString path = Paths::home() + QStringLiteral("/.local/bin/claude");
    EXPECT_TRUE(writeFile(path, "#!/bin/sh\n" + script));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString project = Paths::home() + QStringLiteral("/proyecto");
    QDir().mkpath(project);

    auto ending = std::make_shared<Ending>();
    const auto finish = [ending](int status, const QString& failure) {
        std::lock_guard<std::mutex> guard(ending->lock);
        ending->status = status;
        ending->failure = failure;
        ending->done = true;
    };
    SmartProcess::Callbacks calls;
    calls.missing = [finish] { finish(-1, QStringLiteral("missing")); };
    calls.failed = [finish](const QString& reason) { finish(-1, reason); };
    calls.started = [] {};
    calls.events = [](const QList<QJsonObject>&) {};
    calls.finished = [finish](int status, const QString&) { finish(status, QString()); };
    SmartProcess::Timing timing;
    timing.killAfterMs = 300;
    const std::shared_ptr<SmartProcess> process = SmartProcess::start(
        {QStringLiteral("claude"), {}, Sandbox::current().environment(), project}, std::move(calls), timing);
    if (terminate) {
        // Asked once the tool has set itself up (its trap, if any).
        const QString ready = Paths::home() + QStringLiteral("/listo");
        EXPECT_TRUE(waitFor([&] { return QFile::exists(ready); }, 30000));
        QFile::remove(ready);
        process->terminate();
    }
    // Generous: the machine may be loaded.
    EXPECT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::mutex> guard(ending->lock);
            return ending->done;
        },
        30000));
    EXPECT_TRUE(waitFor([&] { return !process->active(); }, 30000));
    return ending;
}

} // namespace

TEST(SmartProcess, StatusIsTheExitCodeOr128PlusTheSignal)
{
    const struct
    {
        const char* script;
        bool terminate;
        int status;
    } cases[] = {
        {"exit 0\n", false, 0},
        {"exit 3\n", false, 3},
        {"kill -TERM $$\n", false, 128 + SIGTERM},
        {"kill -KILL $$\n", false, 128 + SIGKILL},
        // Asked to end: SIGTERM ends a tool that does not trap it...
        {"touch \"$HOME/listo\"\nwhile :; do sleep 0.1; done\n", true, 128 + SIGTERM},
        // ...and one that ignores it is killed after the delay.
        {"trap '' TERM\ntouch \"$HOME/listo\"\nwhile :; do sleep 0.1; done\n", true, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::shared_ptr<Ending> ending = run(QByteArray(c.script), c.terminate);
        std::lock_guard<std::mutex> guard(ending->lock);
        EXPECT_TRUE(ending->failure.isEmpty()) << qPrintable(ending->failure);
        EXPECT_EQ(ending->status, c.status);
    }
}
