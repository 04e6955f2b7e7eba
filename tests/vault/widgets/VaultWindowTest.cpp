// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QStyleFactory>
#include <QTest>

#include "Palettes.h"
#include "settings/Settings.h"
#include "VaultTestKit.h"
#include "vault/VaultConsent.h"
#include "vault/widgets/PrivateWindow.h"
#include "vault/widgets/VaultConsentScreen.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultDesktopClipboard.h"
#include "vault/widgets/VaultDetail.h"
#include "vault/widgets/VaultEditor.h"
#include "vault/widgets/VaultLockScreen.h"
#include "vault/widgets/VaultSecurity.h"
#include "vault/widgets/VaultView.h"
#include "vault/widgets/VaultWindow.h"

using namespace VaultTestKit;

namespace {

// Waits until `object` is deleted (deleteLater included).
bool goneSoon(const QPointer<QObject>& object)
{
    // Deferred deletes wait for control to return to the event loop, which does not happen inside
    // a test body, so they are sent by hand at each poll. The QPointer turns null by itself when
    // the object dies.
    return waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// Null when there is no window or no view inside it; callers that use the result directly count on
// both being there.
VaultView* viewOf(QWidget* window)
{
    return window ? window->findChild<VaultView*>() : nullptr;
}

} // namespace

TEST(VaultWindow, OneWindowRaisedAgainAndTheNoticesUntilAccepted)
{
    VaultWindow::show();
    // A QPointer, so that the test sees this very window die and does not mistake a later one for
    // it.
    QPointer<QWidget> first = VaultWindow::window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("quorvantel-vault"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Bóveda segura"));
    EXPECT_EQ(first->size(), QSize(780, 540));
    EXPECT_EQ(first->minimumSize(), QSize(700, 480));
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(PrivateWindow::isMarked(first));
    EXPECT_EQ(PrivateWindow::available(), PrivateWindow::Protection::unsupported);
    EXPECT_TRUE(VaultQuickUnlock::defaultPrompt()); // the fingerprint prompt, on this window
    VaultWindow::show();
    // A second show() must bring back the same window, not build another over the same vault.
    EXPECT_EQ(VaultWindow::window(), first.data());
    EXPECT_TRUE(first->isVisible());

    // Declining closes it; the next one shows the notices again.
    ASSERT_EQ(viewOf(first)->screen(), VaultView::Screen::consent);
    auto* consent = qobject_cast<VaultConsentScreen*>(viewOf(first)->current());
    // Declining closes the window, and delete-on-close then destroys it, which is why the test
    // waits for the pointer and not just for the window to hide.
    consent->declineButton()->click();
    ASSERT_TRUE(goneSoon(first.data()));
    EXPECT_EQ(VaultWindow::window(), nullptr);
    EXPECT_TRUE(VaultQuickUnlock::defaultPrompt()); // requests from elsewhere still get one
    VaultWindow::show();
    ASSERT_NE(VaultWindow::window(), nullptr);
    EXPECT_EQ(viewOf(VaultWindow::window())->screen(), VaultView::Screen::consent);

    // Accepted: a new window goes straight past them.
    ASSERT_TRUE(VaultConsent::accept(Settings::shared()));
    // No wait between close() and show(): the old window may still be waiting for its deletion,
    // and the new call must build a fresh one all the same.
    VaultWindow::window()->close();
    VaultWindow::show();
    EXPECT_EQ(viewOf(VaultWindow::window())->screen(), VaultView::Screen::setup);
    VaultWindow::window()->close();
}

TEST(VaultWindow, ClosingLocksWhetherOpenOrStillUnlocking)
{
    // Without a stored acceptance the window would open at the notices instead of the content.
    ASSERT_TRUE(VaultConsent::accept(Settings::shared()));
    Vault v;
    v.create({item(VaultItem::Kind::login, QStringLiteral("Correo"))});
    ASSERT_TRUE(v.model->unlocked());
    // Built over the test's own model, so the lock can still be checked once the window is gone.
    QPointer<QWidget> window = VaultWindow::build(*v.model);
    window->show();
    ASSERT_EQ(viewOf(window)->screen(), VaultView::Screen::content);
    // The sheets are window-modal children of the vault window.
    auto* content = qobject_cast<VaultContent*>(viewOf(window)->current());
    content->openSecurity();
    ASSERT_NE(content->security(), nullptr);
    EXPECT_EQ(content->security()->parentWidget(), window.data());
    EXPECT_TRUE(content->security()->windowModality() == Qt::WindowModal);
    EXPECT_TRUE(PrivateWindow::isMarked(content->security()));
    QPointer<VaultSecurity> sheet = content->security();
    QTest::keyClick(sheet, Qt::Key_Escape); // the sheet blocks the window's own keys
    EXPECT_TRUE(goneSoon(sheet.data()));
    // With the sheet gone the window has to be active again, or the Ctrl+W shortcut would not be
    // delivered to it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(goneSoon(window.data()));
    // Closing must both lock the model and drop the items it held in memory.
    EXPECT_FALSE(v.model->unlocked());
    EXPECT_TRUE(v.model->items().isEmpty());

    // Closed while the unlock runs: it stays locked when the unlock ends.
    window = VaultWindow::build(*v.model);
    window->show();
    v.model->unlock(kPassword);
    // Makes sure that the unlock is still running when the window closes; if it had ended already,
    // this would repeat the first half of the test.
    ASSERT_TRUE(v.model->working());
    window->close();
    // Waits for the unlock to end before looking: checked earlier, the model would be locked
    // simply because the work was unfinished. The password is right, so only the close can keep
    // the vault shut.
    v.settle();
    EXPECT_FALSE(v.model->unlocked());
    window = VaultWindow::build(*v.model);
    window->show();
    EXPECT_EQ(viewOf(window)->screen(), VaultView::Screen::lock);
    window->close();
}

TEST(VaultDesktopClipboard, OffersTheHintAndClearsOnlyItsOwnCopy)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    VaultDesktopClipboard desktop(clipboard);
    ClipboardAccess board = desktop.board();
    EXPECT_TRUE(board.general);
    // A delay of 30 is far longer than the test takes, so the clears seen below come from the lock
    // and not from the timer.
    SecretClipboard::copy(QStringLiteral("s3creto"), board, 30);
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("s3creto"));
    // The format by which KDE's clipboard manager recognises a password and leaves it out of its
    // history.
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_TRUE(desktop.ownsCopy());
    // Equal numbers mean that nothing has been copied since the vault's own copy. After the user's
    // copy further down they differ, and the lock then leaves the clipboard alone.
    EXPECT_EQ(SecretClipboard::count(), desktop.changeCount());

    SecretClipboard::clearAtLock(board);
    EXPECT_FALSE(desktop.ownsCopy());
    EXPECT_TRUE(clipboard->text().isEmpty());

    // Someone else's copy survives the lock.
    SecretClipboard::copy(QStringLiteral("s3creto"), board, 30);
    // This copy comes from the same process, so the vault cannot tell it apart by asking which
    // program owns the clipboard.
    clipboard->setText(QStringLiteral("del usuario"));
    EXPECT_FALSE(desktop.ownsCopy());
    EXPECT_NE(SecretClipboard::count(), desktop.changeCount());
    SecretClipboard::clearAtLock(board);
    EXPECT_EQ(clipboard->text(), QStringLiteral("del usuario"));

    // At quit our copy leaves, nobody else's.
    SecretClipboard::copy(QStringLiteral("s3creto"), board, 30);
    // The first release() finds the vault's copy and empties the clipboard; the second finds the
    // user's text and must leave it.
    desktop.release();
    EXPECT_TRUE(clipboard->text().isEmpty());
    clipboard->setText(QStringLiteral("del usuario"));
    desktop.release();
    EXPECT_EQ(clipboard->text(), QStringLiteral("del usuario"));
}

// With the X server's clipboard (the xvfb run of this test): another
// program's copy is one the vault never takes away.
TEST(VaultDesktopClipboardX11, AnotherProgramsCopySurvivesTheDelayAndTheLock)
{
    // The test needs a clipboard shared between processes through an X server; on other platforms
    // it is skipped, not failed.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QClipboard* clipboard = QGuiApplication::clipboard();
    VaultDesktopClipboard desktop(clipboard);
    ClipboardAccess board = desktop.board();

    SecretClipboard::copy(QStringLiteral("s3creto"), board, 30);
    ASSERT_TRUE(clipboard->ownsClipboard());
    // What another client of the server sees.
    QProcess reader;
    // Polled below instead of using waitForFinished(), which would block this event loop: the
    // reader would then ask for the text and get no answer. If the tool fails to start, its output
    // is empty and the checks on it fail.
    reader.start(QStringLiteral(QV_CLIPBOARD_TOOL), {QStringLiteral("read")});
    // Our side answers the other client's request from the event loop.
    ASSERT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }));
    const QByteArray seen = reader.readAllStandardOutput();
    EXPECT_TRUE(seen.contains("text/plain")) << seen.constData();
    EXPECT_TRUE(seen.contains("x-kde-passwordManagerHint=secret")) << seen.constData();
    EXPECT_TRUE(seen.contains("text=s3creto")) << seen.constData();

    // Copied by another program after ours, before the delay ends.
    SecretClipboard::copy(QStringLiteral("s3creto"), board, 0.3);
    QProcess other;
    other.start(QStringLiteral(QV_CLIPBOARD_TOOL), {QStringLiteral("own"), QStringLiteral("del usuario")});
    // The line tells that the other program has got as far as taking the clipboard. Our side hears
    // of it through the event loop, so the loss of ownership is waited for separately.
    ASSERT_TRUE(waitFor([&] { return other.canReadLine(); }));
    ASSERT_TRUE(waitFor([&] { return !clipboard->ownsClipboard(); }));
    // Longer than the delay of 0.3, so the timed clear has had its turn before the lock tries as
    // well; the other program's text must outlive both.
    QTest::qWait(600);
    SecretClipboard::clearAtLock(board);
    EXPECT_EQ(clipboard->text(), QStringLiteral("del usuario"));
    // Let go only after the text has been read: under X11 the clipboard's content is served by the
    // process that owns it.
    other.closeWriteChannel();
    other.waitForFinished(5000);

    // Ours alone is cleared at the lock.
    SecretClipboard::copy(QStringLiteral("s3creto"), board, 30);
    SecretClipboard::clearAtLock(board);
    // Asks from another process again, because what counts is what other programs can still
    // obtain, not what our own clipboard object reports.
    QProcess after;
    after.start(QStringLiteral(QV_CLIPBOARD_TOOL), {QStringLiteral("read")});
    ASSERT_TRUE(waitFor([&] { return after.state() == QProcess::NotRunning; }));
    EXPECT_FALSE(after.readAllStandardOutput().contains("s3creto"));
}

// Every screen and sheet, light and dark, into QV_RENDER_DIR when set.
TEST(VaultWindow, Renders)
{
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Shows the widget and runs the pending events, so that the layout is settled before the
    // picture is taken. Without a folder the drawing is still checked and nothing is written.
    auto save = [&](QWidget* w, const QString& name, const char* look) {
        w->show();
        QApplication::processEvents();
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        if (!dir.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(dir).filePath(QStringLiteral("vault-%1-%2.png").arg(name, QLatin1String(look)))));
        }
    };
    for (const auto& [look, palette] : {std::pair{"light", Palettes::light()}, std::pair{"dark", Palettes::dark()}}) {
        // Set for the whole application before the widgets are made, so each one is built and
        // drawn under the same palette.
        QApplication::setPalette(palette);
        // The dark round must not find the vault of the light one: the setup screen needs a folder
        // without a vault, and the creation further down starts from nothing.
        QDir(storage().directory).removeRecursively();
        Vault v;
        Board board;
        {
            VaultView view(*v.model, board.board(), {}, false);
            view.resize(780, 540);
            save(&view, QStringLiteral("consent"), look);
            qobject_cast<VaultConsentScreen*>(view.current())->agreeBox()->setChecked(true);
            save(&view, QStringLiteral("consent-agreed"), look);
        }
        {
            VaultView view(*v.model, board.board(), {}, true);
            view.resize(780, 540);
            auto* setup = view.current();
            // The short password makes the rule line appear, so the picture includes it.
            setup->findChildren<QLineEdit*>()[0]->setText(QStringLiteral("corta"));
            save(&view, QStringLiteral("setup"), look);
        }
        // The ids of these fields are used again below to find the buttons in the detail, so the
        // item must keep its ids through saving and unlocking.
        VaultItem mail(VaultItem::Kind::login);
        mail.title = QStringLiteral("Correo personal");
        mail.fields[0].value = QStringLiteral("ana@example.org");
        mail.fields[1].value = QStringLiteral("caballo-bateria-grapa");
        mail.fields[2].value = QStringLiteral("https://correo.example.org");
        mail.notes = QStringLiteral("Cambiada en marzo.");
        mail.agentAccess = true;
        VaultItem card(VaultItem::Kind::card);
        card.title = QStringLiteral("Visa");
        card.fields[0].value = QStringLiteral("Ana Ruiz");
        card.fields[1].value = QStringLiteral("4111111111111111");
        ASSERT_TRUE(storage().create(kPassword, {mail, card, item(VaultItem::Kind::note, QStringLiteral("Alarma"))}));
        v.answer(true, false);
        {
            // Written after `v` was built and removed before `hinted` is, so that the file is
            // there for the picture with the button and gone for the one with the hint.
            QFile f(storage().biometricPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        Vault quick; // sees the quick-unlock file
        quick.answer(true, false);
        {
            VaultView view(*quick.model, board.board(), {}, true);
            view.resize(780, 540);
            // A failed unlock first, so the lock screen is drawn with its error message as well as
            // the fingerprint button and a filled field.
            quick.model->unlock(QStringLiteral("equivocada"));
            quick.settle();
            view.current()->findChild<QLineEdit*>()->setText(QStringLiteral("secreto"));
            save(&view, QStringLiteral("lock"), look);
        }
        QFile::remove(storage().biometricPath());
        Vault hinted;
        hinted.answer(false, true);
        {
            VaultView view(*hinted.model, board.board(), {}, true);
            view.resize(780, 540);
            save(&view, QStringLiteral("lock-hint"), look);
        }
        // The vault was created above with three items, so this just unlocks it.
        v.create();
        ASSERT_TRUE(v.model->unlocked());
        {
            QWidget window;
            window.resize(780, 540);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The first item has to be `mail`, since the next lines look up buttons by its field
            // ids. The window owns the content and deletes it at the end of the block.
            auto* content = new VaultContent(*v.model, board.board(), v.model->items()[0].id, &window);
            layout->addWidget(content);
            // Draws the detail with the password revealed. The copy goes to the in-memory board,
            // so the desktop's clipboard is not touched.
            content->detail()->revealButton(mail.fields[1].id)->click();
            content->detail()->copyButton(mail.fields[0].id)->click();
            save(&window, QStringLiteral("content"), look);
            // A search without matches together with no selection gives the empty state of both
            // the list and the detail.
            content->searchField()->setText(QStringLiteral("zzz"));
            content->select(std::nullopt);
            save(&window, QStringLiteral("content-none"), look);
            content->searchField()->clear();
            content->edit(v.model->items()[0]);
            save(content->editor(), QStringLiteral("editor"), look);
            // The editor is dismissed before the security sheet opens, so the two sheets are not
            // up at once.
            content->editor()->reject();
            content->openSecurity();
            save(content->security(), QStringLiteral("security"), look);
            content->security()->readAgainButton()->click();
            save(content->security(), QStringLiteral("security-notices"), look);
            content->security()->reject();
        }
        {
            Vault failing;
            failing.create();
            // A folder with something in it now stands where the backup file belongs, so the
            // backup cannot be written and put() leaves a message to draw. The obstacle is removed
            // right after, before the content is built.
            ASSERT_TRUE(QDir().mkpath(storage().backupPath() + QLatin1String("/x")));
            (void)failing.model->put(mail);
            QDir(storage().backupPath()).removeRecursively();
            VaultContent content(*failing.model, board.board());
            content.resize(780, 540);
            save(&content, QStringLiteral("content-message"), look);
        }
        v.model->lock();
    }
    // The palette belongs to the application and would otherwise stay dark for the tests that run
    // after this one.
    QApplication::setPalette(QPalette());
}
