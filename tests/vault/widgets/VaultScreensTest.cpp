// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ReadOnlyFolder.h"
#include "settings/Settings.h"
#include "ui/widgets/ButtonStyles.h"
#include "VaultTestKit.h"
#include "vault/VaultConsent.h"
#include "vault/widgets/VaultConsentScreen.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultLockScreen.h"
#include "vault/widgets/VaultLook.h"
#include "vault/widgets/VaultRisks.h"
#include "vault/widgets/VaultSecurity.h"
#include "vault/widgets/VaultSetup.h"
#include "vault/widgets/VaultView.h"

using namespace VaultTestKit;

namespace {

// True when the input method is told both to treat the text as sensitive and to offer no
// predictions; one hint without the other is not enough. Hiding the typed characters is a separate
// matter, checked through echoMode().
bool isSecretInput(const QLineEdit* field)
{
    const Qt::InputMethodHints hints = field->inputMethodHints();
    return hints.testFlag(Qt::ImhSensitiveData) && hints.testFlag(Qt::ImhNoPredictiveText);
}

} // namespace

TEST(VaultView, NoticesFirstThenSetupAndTheAcceptanceIsRecorded)
{
    Vault v;
    Board board;
    int declines = 0;
    // The false makes the view start at the notices. The tests below pass true and start at the
    // setup or the lock screen, depending on whether a vault file exists.
    VaultView view(
        *v.model, board.board(), [&] { ++declines; }, false);
    view.show();
    ASSERT_EQ(view.screen(), VaultView::Screen::consent);
    auto* consent = qobject_cast<VaultConsentScreen*>(view.current());
    ASSERT_NE(consent, nullptr);
    EXPECT_FALSE(consent->acceptButton()->isEnabled());
    // click() on a disabled button does nothing, so the screen must stay and the stored version
    // must remain 0, which stands for no acceptance.
    consent->acceptButton()->click();
    EXPECT_EQ(view.screen(), VaultView::Screen::consent);
    EXPECT_EQ(VaultConsent::version(Settings::shared()), 0);

    // Qt delivers shortcuts in the active window, so the view is activated before Escape is sent.
    QApplication::setActiveWindow(&view);
    QTest::keyClick(consent->agreeBox(), Qt::Key_Escape);
    // Escape on the notices counts as declining. Accepting further down must not call the same
    // callback, so the count is still 1 at the end.
    EXPECT_EQ(declines, 1);

    consent->agreeBox()->setChecked(true);
    EXPECT_TRUE(consent->acceptButton()->isEnabled());
    // One second of slack, for a stored date without fractions: accepted at 10:00:05.7 and stored
    // as 10:00:05, it would be earlier than the real start but is later than 10:00:04.7.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    consent->acceptButton()->click();
    EXPECT_EQ(view.screen(), VaultView::Screen::setup);
    EXPECT_EQ(VaultConsent::version(Settings::shared()), 1);
    ASSERT_TRUE(VaultConsent::date(Settings::shared()).has_value());
    EXPECT_GE(*VaultConsent::date(Settings::shared()), before);
    EXPECT_EQ(declines, 1);
}

TEST(VaultView, SetupRulesAndCreation)
{
    Vault v;
    Board board;
    VaultView view(*v.model, board.board(), {}, true);
    view.show();
    auto* setup = qobject_cast<VaultSetup*>(view.current());
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(isSecretInput(setup->passwordField()));
    EXPECT_TRUE(isSecretInput(setup->againField()));
    EXPECT_EQ(setup->passwordField()->echoMode(), QLineEdit::Password);
    // Nothing typed: no rule shows, nothing can be created.
    EXPECT_TRUE(setup->ruleLine()->isHidden());
    EXPECT_FALSE(setup->createButton()->isEnabled());

    // Five letters break the rule for the password itself; the repeat is not looked at yet.
    setup->passwordField()->setText(QStringLiteral("corta"));
    EXPECT_FALSE(setup->ruleLine()->isHidden());
    EXPECT_FALSE(setup->ruleLine()->text().isEmpty());
    EXPECT_EQ(setup->ruleLine()->palette().color(QPalette::WindowText), VaultLook::orange());
    EXPECT_FALSE(setup->createButton()->isEnabled());

    // Now the password is good and the repeat has one letter too many, so the line must name the
    // mismatch.
    setup->passwordField()->setText(kPassword);
    setup->againField()->setText(kPassword + QLatin1Char('x'));
    EXPECT_EQ(setup->ruleLine()->text(), QStringLiteral("Las dos contraseñas no coinciden."));
    QTest::keyClick(setup->againField(), Qt::Key_Return); // refused by the rule
    EXPECT_FALSE(v.model->working());

    setup->againField()->setText(kPassword);
    EXPECT_TRUE(setup->ruleLine()->isHidden());
    EXPECT_TRUE(setup->createButton()->isEnabled());
    QTest::keyClick(setup->againField(), Qt::Key_Return);
    // The fields are emptied as soon as the work starts, not when it ends, so the typed password
    // does not stay in the widgets while the vault is being made.
    EXPECT_TRUE(setup->passwordField()->text().isEmpty());
    EXPECT_TRUE(setup->againField()->text().isEmpty());
    EXPECT_TRUE(v.model->working());
    // Busy and disabled together: a second creation cannot be started while the first one runs.
    EXPECT_TRUE(setup->createButton()->isBusy());
    EXPECT_FALSE(setup->createButton()->isEnabled());
    // The file appears before the vault opens; the lock screen never shows.
    bool sawLock = false;
    ASSERT_TRUE(waitFor(
        [&] {
            // Remembers a lock screen seen at any poll, since looking at the end alone would miss
            // one that came and went. The condition ends when the model stops working, whatever
            // the screen is by then.
            sawLock = sawLock || view.screen() == VaultView::Screen::lock;
            return !v.model->working();
        },
        20000));
    EXPECT_FALSE(sawLock);
    EXPECT_EQ(view.screen(), VaultView::Screen::content);
    EXPECT_TRUE(QFileInfo::exists(storage().vaultPath()));
}

TEST(VaultView, LockScreenUnlocksWithReturnAndShowsTheWait)
{
    // The file has to exist before the model and the view are built, so that the view starts at
    // the lock screen and not at setup.
    ASSERT_TRUE(storage().create(kPassword, {}));
    Vault v;
    Board board;
    VaultView view(*v.model, board.board(), {}, true);
    view.show();
    // A field gets the keyboard focus only in an active window, and the next wait depends on that
    // focus.
    QApplication::setActiveWindow(&view);
    auto* lock = qobject_cast<VaultLockScreen*>(view.current());
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(waitFor([&] { return lock->passwordField()->hasFocus(); }));
    EXPECT_TRUE(isSecretInput(lock->passwordField()));
    QTest::keyClick(lock->passwordField(), Qt::Key_Return); // empty: nothing
    EXPECT_FALSE(v.model->working());
    EXPECT_FALSE(lock->unlockButton()->isEnabled());

    // Three wrong passwords are tried and answered as wrong; the fourth attempt, below, is the
    // first one to be put off.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTest::keyClicks(lock->passwordField(), QStringLiteral("equivocada"));
        QTest::keyClick(lock->passwordField(), Qt::Key_Return);
        // Checked before settle(): the field empties when the attempt starts, not when its answer
        // arrives.
        EXPECT_TRUE(lock->passwordField()->text().isEmpty());
        v.settle();
        EXPECT_EQ(lock->messageLine()->text(), QStringLiteral("Contraseña incorrecta."));
        EXPECT_EQ(lock->messageLine()->palette().color(QPalette::WindowText), VaultLook::red());
    }
    // Within the wait the password is not tried; the field still empties.
    lock->passwordField()->setText(kPassword);
    lock->unlockButton()->click();
    EXPECT_TRUE(lock->passwordField()->text().isEmpty());
    // The right password was given, yet no unlock has started: the wait is enforced before the
    // work, not after it.
    EXPECT_FALSE(v.model->working());
    EXPECT_TRUE(lock->messageLine()->text().startsWith(QStringLiteral("Espera ")));
    EXPECT_EQ(view.screen(), VaultView::Screen::lock);

    ASSERT_TRUE(waitFor(
        [&] {
            // Each round types the password again, because a refused attempt empties the field as
            // well. Attempts made within the wait are refused at once, and the first one after it
            // opens the vault, so the test does not need to know how long the wait is.
            lock->passwordField()->setText(kPassword);
            QTest::keyClick(lock->passwordField(), Qt::Key_Return);
            v.settle();
            return v.model->unlocked();
        },
        20000));
    EXPECT_EQ(view.screen(), VaultView::Screen::content);
    v.model->lock();
    // Read without waiting: the view changes its screen within the call to lock().
    EXPECT_EQ(view.screen(), VaultView::Screen::lock);
}

TEST(VaultView, TheVaultFileGoingAwaySwitchesToSetup)
{
    ASSERT_TRUE(storage().create(kPassword, {}));
    Vault v;
    Board board;
    VaultView view(*v.model, board.board(), {}, true);
    view.show();
    ASSERT_EQ(view.screen(), VaultView::Screen::lock);
    // The file is removed and made again without telling the model, so the view must follow the
    // disk by itself. It may notice a little later, hence the waits.
    ASSERT_TRUE(QFile::remove(storage().vaultPath()));
    EXPECT_TRUE(waitFor([&] { return view.screen() == VaultView::Screen::setup; }));
    ASSERT_TRUE(storage().create(kPassword, {}));
    EXPECT_TRUE(waitFor([&] { return view.screen() == VaultView::Screen::lock; }));
}

// The fingerprint controls follow the layer's answer and the switch.
TEST(VaultView, QuickUnlockControlsFollowTheLayer)
{
    // The first three members are the situation and the rest what must show. The hint needs a
    // reader, with or without fingers, and the huella still off; the button needs it usable and
    // on; the offer, usable and off; the switch in the sheet, usable or on. With true, false,
    // false that gives hint, offer and switch but no button.
    struct Case
    {
        bool usable;
        bool readerWithoutFingers;
        bool enabled;
        bool hint, button, offer, sheetSwitch;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false}, {false, true, false, true, false, false, false},
        {true, false, false, true, false, true, true},     {true, false, true, false, true, false, true},
        {false, false, true, false, false, false, true}, // on, but no reader now: can still be turned off
    };
    for (const Case& c : cases) {
        // The cases share one folder. A file left by the case before would make this one count as
        // enabled, while the vault file can be kept and is made once.
        QFile::remove(storage().biometricPath());
        if (!QFileInfo::exists(storage().vaultPath())) {
            ASSERT_TRUE(storage().create(kPassword, {}));
        }
        // The presence of this file is what turns the quick unlock on. It is written and closed
        // before the model is built, so that the model finds it from the start.
        if (c.enabled) {
            QFile f(storage().biometricPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        Vault v;
        v.answer(c.usable, c.readerWithoutFingers);
        VaultLockScreen lock(*v.model);
        // isHidden() and not isVisible(): the screen is not shown here, and children of an unshown
        // widget are never visible, whatever was asked of them.
        EXPECT_EQ(!lock.hintLine()->isHidden(), c.hint) << c.usable << c.readerWithoutFingers << c.enabled;
        EXPECT_EQ(!lock.fingerprintButton()->isHidden(), c.button) << c.usable << c.readerWithoutFingers << c.enabled;
        EXPECT_EQ(lock.fingerprintButton()->text(), QStringLiteral("Usar huella"));
        EXPECT_EQ(lock.hintLine()->text(),
                  QStringLiteral("Tu equipo tiene lector de huellas: activa la huella después de desbloquear."));

        // The file exists already, so this just unlocks it; the content and the sheet below are
        // built over an open vault.
        v.create();
        ASSERT_TRUE(v.model->unlocked());
        Board board;
        VaultContent content(*v.model, board.board());
        EXPECT_EQ(!content.offerRow()->isHidden(), c.offer) << c.usable << c.enabled;
        VaultSecurity sheet(*v.model, {});
        EXPECT_EQ(!sheet.quickUnlockSwitch()->isHidden(), c.sheetSwitch) << c.usable << c.enabled;
        EXPECT_EQ(!sheet.quickUnlockLimits()->isHidden(), c.sheetSwitch);
        // The switch shows whether the quick unlock is on, not whether it can be used now: in the
        // last case it is checked although no reader answers.
        EXPECT_EQ(sheet.quickUnlockSwitch()->isChecked(), c.enabled);
        v.model->lock();
    }
}

TEST(VaultView, TheOfferEnablesAndNotNowHidesIt)
{
    Vault v;
    v.answer(true, false);
    v.create();
    Board board;
    {
        // The inner block destroys this content before another one is built over the same model,
        // which shows that the dismissal belongs to the widget and is not stored.
        VaultContent content(*v.model, board.board());
        ASSERT_FALSE(content.offerRow()->isHidden());
        content.offerDismissButton()->click();
        EXPECT_TRUE(content.offerRow()->isHidden());
    }
    VaultContent again(*v.model, board.board()); // built anew: the offer is back
    ASSERT_FALSE(again.offerRow()->isHidden());
    again.offerEnableButton()->click();
    // Enabling goes on after the click returns. The test kit's function writes the file in place
    // of a real reader, so no finger is needed.
    ASSERT_TRUE(waitFor([&] { return !v.model->enablingBiometrics(); }));
    EXPECT_TRUE(v.model->biometrics());
    EXPECT_TRUE(again.offerRow()->isHidden());
}

TEST(VaultSecurity, LockTimePasswordChangeNoticesAndBackup)
{
    Vault v;
    v.create();
    int closes = 0;
    VaultSecurity sheet(*v.model, [&] { ++closes; });
    QString revealed;
    // Takes the place of opening a file manager and keeps the path, so the test can compare it
    // without starting another program.
    sheet.setRevealer([&](const QString& path) { revealed = path; });
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(460, 500));
    EXPECT_EQ(sheet.minutesPicker()->currentText(), QStringLiteral("5 minutos"));
    EXPECT_TRUE(sheet.minutesProblem()->isHidden());
    {
        // A time that cannot be stored counts for this run, and says so.
        ReadOnlyFolder locked(QFileInfo(Settings::defaultFilePath()).absolutePath());
        // Where the folder cannot be made read-only this step is skipped rather than failed. The
        // block ends before the next choice, which has to be stored.
        if (locked.ready()) {
            sheet.minutesPicker()->setCurrentIndex(2);
            // A combo box emits activated() when the user chooses, not when code sets the index,
            // so the test sends the signal itself. Index 2 stands for 15 minutes and index 0 for
            // 1.
            Q_EMIT sheet.minutesPicker()->activated(2);
            EXPECT_FALSE(sheet.minutesProblem()->isHidden());
            EXPECT_EQ(Settings::shared().vaultAutoLockMinutes(), 15);
        }
    }
    sheet.minutesPicker()->setCurrentIndex(0);
    Q_EMIT sheet.minutesPicker()->activated(0);
    EXPECT_EQ(Settings::shared().vaultAutoLockMinutes(), 1);
    // A choice that can be stored takes the earlier warning away.
    EXPECT_TRUE(sheet.minutesProblem()->isHidden());

    // No stored date: only "Volver a leerlos".
    EXPECT_TRUE(sheet.acceptedLine()->isHidden());
    EXPECT_TRUE(sheet.risks()->isHidden());
    sheet.readAgainButton()->click();
    EXPECT_FALSE(sheet.risks()->isHidden());

    for (QLineEdit* f : {sheet.currentField(), sheet.newField(), sheet.againField()})
        EXPECT_TRUE(isSecretInput(f));
    const QString fresh = QStringLiteral("nueva contraseña maestra");
    EXPECT_FALSE(sheet.changeButton()->isEnabled());
    // A wrong current password does not keep the button disabled. The new password and its repeat
    // decide that; the current one is checked once the change runs.
    sheet.currentField()->setText(QStringLiteral("equivocada"));
    sheet.newField()->setText(QStringLiteral("corta"));
    sheet.againField()->setText(QStringLiteral("corta"));
    EXPECT_FALSE(sheet.changeButton()->isEnabled()); // breaks the rule
    sheet.newField()->setText(fresh);
    EXPECT_FALSE(sheet.changeButton()->isEnabled()); // repeat differs
    sheet.againField()->setText(fresh);
    ASSERT_TRUE(sheet.changeButton()->isEnabled());
    sheet.changeButton()->click();
    for (QLineEdit* f : {sheet.currentField(), sheet.newField(), sheet.againField()})
        EXPECT_TRUE(f->text().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !sheet.resultLine()->isHidden(); }, 20000));
    EXPECT_EQ(sheet.resultLine()->text(), QStringLiteral("Contraseña incorrecta."));
    // Asks the file directly, without the model: after a failed change the old password must still
    // open it.
    EXPECT_TRUE(storage().unlock(kPassword));

    sheet.currentField()->setText(kPassword);
    sheet.newField()->setText(fresh);
    sheet.againField()->setText(fresh);
    sheet.changeButton()->click();
    EXPECT_TRUE(sheet.changeButton()->isBusy());
    // The end of the work in the model and the text in the sheet are waited for separately. The
    // result line is already visible from the failed change, so waiting for it to appear would
    // pass at once with the old message.
    ASSERT_TRUE(waitFor([&] { return !v.model->changingPassword(); }, 20000));
    ASSERT_TRUE(waitFor([&] { return sheet.resultLine()->text().startsWith(QStringLiteral("Contraseña cambiada")); }));
    EXPECT_EQ(sheet.resultLine()->text(),
              QStringLiteral("Contraseña cambiada. Si usabas la huella, actívala de nuevo."));
    EXPECT_TRUE(storage().unlock(fresh));

    sheet.revealButton()->click();
    EXPECT_EQ(revealed, storage().vaultPath());
    EXPECT_EQ(qobject_cast<QPushButton*>(sheet.revealButton())->text(),
              QStringLiteral("Mostrar archivo cifrado en el gestor de archivos"));

    // Escape reaches the close callback given to the constructor; the clicks and changes before it
    // must not have called it, so the count is exactly 1.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST(VaultSecurity, TheAcceptanceDateAndTheAgentSlot)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 30));
    // The date is passed in rather than taken from the clock, and stored before the sheet is
    // built, so the sheet's text can be compared exactly.
    ASSERT_TRUE(VaultConsent::accept(Settings::shared(), when));
    Vault v;
    v.create();
    VaultSecurity sheet(*v.model, {});
    EXPECT_FALSE(sheet.acceptedLine()->isHidden());
    EXPECT_EQ(sheet.acceptedLine()->text(), VaultSecurity::acceptedText(when));
    EXPECT_TRUE(sheet.acceptedLine()->text().startsWith(QStringLiteral("Aceptaste los avisos el ")));
    EXPECT_EQ(sheet.agentSection(), nullptr);
    // Made without a parent. The sheet must take it in, as isAncestorOf() checks, because a child
    // widget is deleted with its parent and nothing here deletes it.
    auto* section = new QLabel(QStringLiteral("agentes"));
    sheet.setAgentSection(section);
    EXPECT_EQ(sheet.agentSection(), section);
    EXPECT_TRUE(sheet.isAncestorOf(section));
}
