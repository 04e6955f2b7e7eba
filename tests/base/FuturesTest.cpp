// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "Sandbox.h"
#include "base/Futures.h"

// The result arrives on the context's thread, later, from the event loop.
TEST(Futures, TheResultReachesTheContextOnItsThread)
{
    QObject context;
    QThread* seen = nullptr;
    int value = 0;
    Futures::whenDone(QtConcurrent::run([] { return 42; }), &context, [&](int v) {
        value = v;
        seen = QThread::currentThread();
    });
    ASSERT_TRUE(waitFor([&] { return value == 42; }));
    EXPECT_EQ(seen, context.thread());

    bool ran = false;
    QPromise<void> promise;
    Futures::whenDone(promise.future(), &context, [&] { ran = true; });
    promise.start();
    promise.finish();
    ASSERT_TRUE(waitFor([&] { return ran; }));
}

// A context deleted while the work still runs is never touched: before,
// the continuation was posted to the deleted object and the program crashed.
TEST(Futures, AContextGoneBeforeTheEndRunsNothing)
{
    std::atomic<bool> release = false;
    bool ran = false;
    auto context = std::make_unique<QObject>();
    QFuture<int> work = QtConcurrent::run([&release] {
        while (!release)
            QThread::msleep(1);
        return 1;
    });
    Futures::whenDone(work, context.get(), [&](int) { ran = true; });
    context.reset();
    release = true;
    work.waitForFinished();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
}

TEST(Futures, ACancelledFutureRunsNothing)
{
    QObject context;
    bool ran = false;
    QPromise<int> promise;
    QFuture<int> future = promise.future();
    Futures::whenDone(future, &context, [&](int) { ran = true; });
    promise.start();
    future.cancel();
    promise.finish();
    // A later one on the same context still arrives: the loop has turned.
    bool later = false;
    Futures::whenDone(QtConcurrent::run([] { return 2; }), &context, [&](int) { later = true; });
    ASSERT_TRUE(waitFor([&] { return later; }));
    EXPECT_FALSE(ran);
}
