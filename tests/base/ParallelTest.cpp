// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include <QThread>

#include "base/Parallel.h"

TEST(Parallel, EveryIndexRunsExactlyOnce)
{
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(1000)}) {
        for (const int threads : {0, 1, 3, 64}) {
            SCOPED_TRACE(testing::Message() << n << " on " << threads);
            std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
            Parallel::forEach(
                n, [&runs](qsizetype i) { ++runs[size_t(i)]; }, threads);
            for (qsizetype i = 0; i < n; ++i)
                ASSERT_EQ(runs[size_t(i)].load(), 1) << "index " << i;
        }
    }
}

TEST(Parallel, OneThreadMeansTheCallersOwn)
{
    QThread* const caller = QThread::currentThread();
    std::atomic<int> elsewhere{0};
    Parallel::forEach(
        50, [&](qsizetype) { elsewhere += QThread::currentThread() != caller; }, 1);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(Parallel, LoopsInsideLoopsEndWhenNoHelperIsFree)
{
    // The outer loops take every thread of the pool; the inner ones find no
    // helper and are done by the threads that called them.
    std::atomic<qsizetype> total{0};
    Parallel::forEach(
        64,
        [&total](qsizetype) {
            Parallel::forEach(
                100, [&total](qsizetype) { ++total; }, 8);
        },
        64);
    EXPECT_EQ(total.load(), 6400);
}
