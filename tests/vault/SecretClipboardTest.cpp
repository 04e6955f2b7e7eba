// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QElapsedTimer>

#include "vault/SecretClipboard.h"
#include "Sandbox.h"

namespace {

// A clipboard held in memory, as the windowed layer's would behave.
struct Board
{
    // Each copy of the shared pointer reaches this same text, so the tests read here what
    // SecretClipboard wrote or cleared through its callbacks.
    QString text;
    bool concealed = false;
    // Goes up on a concealed write, on a user copy and on a clear. A value remembered after a
    // write therefore no longer matches once something else has touched the board.
    qint64 changes = 0;

    // Raises the counter as a concealed write does. The test does this behind SecretClipboard's
    // back, so the change count is its sign that the text is no longer its own.
    void userCopies(const QString& t)
    {
        text = t;
        concealed = false;
        ++changes;
    }
};

// The three callbacks capture the shared pointer by value, so the board lives as long as one copy
// of the returned object does, even past the end of the test that made it.
ClipboardAccess clipboardOf(const std::shared_ptr<Board>& b, bool general)
{
    ClipboardAccess p;
    p.writeConcealed = [b](const QString& t) {
        b->text = t;
        b->concealed = true;
        ++b->changes;
    };
    p.changeCount = [b] { return b->changes; };
    p.clear = [b] {
        b->text.clear();
        b->concealed = false;
        ++b->changes;
    };
    p.general = general;
    return p;
}

// Runs the event loop for `ms` milliseconds.
void pass(int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition ends the wait once `ms` has gone by. The extra second is just an upper bound
    // for a slow loop.
    waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

} // namespace

TEST(SecretClipboard, ACopyIsConcealedAndGoneAfterTheDelay)
{
    auto b = std::make_shared<Board>();
    SecretClipboard::copy(QStringLiteral("s3cr3t"), clipboardOf(b, false), 0.2);
    EXPECT_EQ(b->text, QStringLiteral("s3cr3t"));
    EXPECT_TRUE(b->concealed);
    // The 20 seconds are a ceiling for slow machines, as the wait ends once the text is empty.
    EXPECT_TRUE(waitFor([&] { return b->text.isEmpty(); }, 20000));
}

TEST(SecretClipboard, WhatTheUserCopiedMeanwhileSurvives)
{
    auto b = std::make_shared<Board>();
    SecretClipboard::copy(QStringLiteral("s3cr3t"), clipboardOf(b, false), 0.1);
    // The counter goes from 1 to 2 here, so the clear due after 0.1 s meets a count other than the
    // one its own write left.
    b->userCopies(QStringLiteral("mío"));
    // Waits well past the 0.1 s delay, since checking sooner would pass before the clear was due.
    pass(400);
    EXPECT_EQ(b->text, QStringLiteral("mío"));
}

TEST(SecretClipboard, TwoCopiesInARowClearOnlyTheSecond)
{
    auto b = std::make_shared<Board>();
    const ClipboardAccess p = clipboardOf(b, false);
    SecretClipboard::copy(QStringLiteral("uno"), p, 0.1);
    SecretClipboard::copy(QStringLiteral("dos"), p, 3.0);
    // 250 ms is past the first copy's 0.1 s and far from the second's 3 s, so finding "dos" shows
    // that the first delay did not clear it.
    pass(250);
    EXPECT_EQ(b->text, QStringLiteral("dos"));
    EXPECT_TRUE(waitFor([&] { return b->text.isEmpty(); }, 20000));
}

TEST(SecretClipboard, OnlyTheGeneralClipboardIsRememberedForTheLock)
{
    auto general = std::make_shared<Board>();
    auto own = std::make_shared<Board>();
    // The remembered count is shared by the whole process, so this needs the tests run before it
    // to have left nothing remembered.
    EXPECT_EQ(SecretClipboard::count(), std::nullopt);
    SecretClipboard::copy(QStringLiteral("privado"), clipboardOf(own, false), 60);
    EXPECT_EQ(SecretClipboard::count(), std::nullopt);

    SecretClipboard::copy(QStringLiteral("s3cr3t"), clipboardOf(general, true), 60);
    EXPECT_EQ(SecretClipboard::count(), general->changes);
    // A copy to another clipboard must neither replace nor drop the count kept for the general
    // one, which is still 1.
    SecretClipboard::copy(QStringLiteral("privado 2"), clipboardOf(own, false), 60);
    EXPECT_EQ(SecretClipboard::count(), general->changes);

    SecretClipboard::clearAtLock(clipboardOf(general, true));
    EXPECT_TRUE(general->text.isEmpty());
    EXPECT_EQ(SecretClipboard::count(), std::nullopt);
    // Its own delay of 60 s has not passed, so the text is still there after the lock.
    EXPECT_EQ(own->text, QStringLiteral("privado 2"));
}

TEST(SecretClipboard, TheLockLeavesWhatTheUserCopiedSince)
{
    auto general = std::make_shared<Board>();
    SecretClipboard::copy(QStringLiteral("s3cr3t"), clipboardOf(general, true), 60);
    general->userCopies(QStringLiteral("mío"));
    SecretClipboard::clearAtLock(clipboardOf(general, true));
    EXPECT_EQ(general->text, QStringLiteral("mío"));
    // The count is dropped even though the text was left alone.
    EXPECT_EQ(SecretClipboard::count(), std::nullopt);
    // With nothing remembered the lock clears nothing.
    SecretClipboard::clearAtLock(clipboardOf(general, true));
    EXPECT_EQ(general->text, QStringLiteral("mío"));
}

TEST(SecretClipboard, ANegativeOrOddDelayClearsAtTheNextTurnOfTheLoop)
{
    // NaN compares false with each number, so a test such as `delay < 0` would not catch it.
    for (const double delay : {-5.0, std::nan(""), 0.0}) {
        auto b = std::make_shared<Board>();
        SecretClipboard::copy(QStringLiteral("s3cr3t"), clipboardOf(b, false), delay);
        EXPECT_TRUE(waitFor([&] { return b->text.isEmpty(); }, 20000)) << delay;
    }
}
