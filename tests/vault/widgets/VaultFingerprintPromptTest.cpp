// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "Sandbox.h"
#include "vault/widgets/VaultFingerprintPrompt.h"

namespace {

// Calls the hook from a thread of its own, as the quick unlock does, and
// hands back the function that closes the prompt.
std::function<void()> showFromAnotherThread(const VaultQuickUnlock::Prompt& prompt, const QString& text,
                                            std::function<void()> cancel)
{
    // The worker thread writes close and the caller reads it after wait() returns, so the two do
    // not overlap. While wait() blocks, the GUI thread handles no events: a hook that waited for
    // the GUI thread would hang here. That is why the callers poll for the prompt afterwards.
    std::function<void()> close;
    std::unique_ptr<QThread> thread(QThread::create([&] { close = prompt(text, std::move(cancel)); }));
    thread->start();
    thread->wait();
    return close;
}

// Returns null both before the prompt appears and after it is hidden, so a prompt that is closed
// but not yet deleted counts as gone. A prompt with a parent window is found too, because a dialog
// is still a top-level widget.
VaultFingerprintPrompt* shownPrompt()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<VaultFingerprintPrompt*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

} // namespace

TEST(VaultFingerprintPrompt, OnTopShowsTheReasonAsPlainTextAndCancelReachesTheCheck)
{
    // Atomic, so the count holds whichever thread runs the cancel callback.
    std::atomic<int> cancels{0};
    // The markup is there on purpose: as rich text the label would draw demo in bold, while as
    // plain text the tags stay readable as they were sent.
    const QString text = QStringLiteral("Toca el lector de huellas para usar «<b>demo</b>» con psql");
    const auto close = showFromAnotherThread(VaultFingerprintPrompt::onTop(), text, [&] { ++cancels; });
    ASSERT_TRUE(waitFor([] { return shownPrompt() != nullptr; }));
    VaultFingerprintPrompt* p = shownPrompt();
    EXPECT_EQ(p->textLabel()->text(), text);
    EXPECT_EQ(p->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(p->parentWidget(), nullptr);
    EXPECT_EQ(p->cancelButton()->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(p->cancelButton()->accessibleName(), QStringLiteral("Cancelar"));
    QTest::mouseClick(p->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels.load(), 1);
    ASSERT_TRUE(waitFor([] { return shownPrompt() == nullptr; }));
    close(); // after a cancel, closing changes nothing
    // Lets anything close() has queued run first; otherwise a second cancel could still arrive
    // after the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels.load(), 1);
}

TEST(VaultFingerprintPrompt, WindowModalOnTheVaultWindowAndClosedByTheCheck)
{
    QWidget window;
    window.resize(500, 400);
    window.show();
    std::atomic<int> cancels{0};
    const auto close =
        showFromAnotherThread(VaultFingerprintPrompt::windowModal(&window),
                              QStringLiteral("Toca el lector de huellas para abrir tu bóveda"), [&] { ++cancels; });
    ASSERT_TRUE(waitFor([] { return shownPrompt() != nullptr; }));
    VaultFingerprintPrompt* p = shownPrompt();
    EXPECT_EQ(p->parentWidget(), &window);
    EXPECT_EQ(p->windowModality(), Qt::WindowModal);
    // Closing through the returned function means that the check has ended by itself, so it must
    // not report a cancel: the count stays at 0.
    close();
    ASSERT_TRUE(waitFor([] { return shownPrompt() == nullptr; }));
    EXPECT_EQ(cancels.load(), 0);

    // Escape cancels like the button.
    const auto again =
        showFromAnotherThread(VaultFingerprintPrompt::windowModal(&window),
                              QStringLiteral("Toca el lector de huellas para abrir tu bóveda"), [&] { ++cancels; });
    ASSERT_TRUE(waitFor([] { return shownPrompt() != nullptr; }));
    QTest::keyClick(shownPrompt(), Qt::Key_Escape);
    // The counter is shared by both halves of the test: 0 after the close by the check, 1 after
    // Escape.
    EXPECT_EQ(cancels.load(), 1);
    again();
}

TEST(VaultFingerprintPrompt, AVaultWindowThatIsGoneCancelsTheCheck)
{
    // The hook is made while the window lives and called after its deletion, so it has to notice
    // the loss itself instead of using the pointer it was given.
    auto* window = new QWidget;
    const auto prompt = VaultFingerprintPrompt::windowModal(window);
    delete window;
    std::atomic<int> cancels{0};
    const auto close = showFromAnotherThread(prompt, QStringLiteral("x"), [&] { ++cancels; });
    // There is no prompt left for the user to answer, so the hook must cancel by itself; without
    // that the check would go on with nothing on screen.
    ASSERT_TRUE(waitFor([&] { return cancels.load() == 1; }));
    EXPECT_EQ(shownPrompt(), nullptr);
    close();
}

// Renders the prompt, light and dark, into QV_RENDER_DIR when it is set.
TEST(VaultFingerprintPrompt, Renders)
{
    // When the variable is unset the prompt is still drawn and checked, and just the saving is
    // skipped.
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    // A fixed style keeps the pictures from changing with the style of the desktop the tests run
    // on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = QApplication::style()->standardPalette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        // Built directly on the GUI thread, without the hook, since here it is the drawing that
        // counts.
        VaultFingerprintPrompt p(QStringLiteral("Toca el lector de huellas para abrir tu bóveda"));
        p.setPalette(palette);
        p.show();
        const QImage image = p.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 200);
        if (!dir.isEmpty()) {
            const QString file =
                QDir(dir).filePath(QStringLiteral("fingerprint-prompt-%1.png").arg(QLatin1String(name)));
            EXPECT_TRUE(image.save(file));
        }
    }
}
