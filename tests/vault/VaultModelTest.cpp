// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include "FullDisk.h"
#include "Sandbox.h"
#include "settings/Settings.h"
#include "vault/VaultActivityMonitor.h"
#include "vault/VaultModel.h"

namespace {

// The tests compare these texts whole with what the model reports, so a change of wording there
// has to be made here too.
const QString kPassword = QStringLiteral("contraseña maestra larga");
const QString kWrong = QStringLiteral("otra contraseña");
const QString kWrongText = QStringLiteral("Contraseña incorrecta.");
const QString kGeneric = QStringLiteral("No se pudo completar la operación.");

// Each call builds a new object on the same sandbox directory. Tests use it to read the files
// independently of the model's own session.
VaultStorage testStorage()
{
    return VaultStorage(Sandbox::current().support() + QLatin1String("/vault"), 1000, 1000);
}

// A controller with a clock the test moves, a counted clipboard clearing and
// a quick unlock the test answers.
struct Fixture
{
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1800000000000LL, Qt::UTC);
    // Read through the platform callback, so a test can change it after the model exists. Zero or
    // less falls back to five minutes, as IdleTimeLocks checks.
    int minutes = 0;
    int clears = 0;
    // Both handlers are looked up when the operation runs, so they can be set or replaced after
    // construction. Left empty, they answer with a platform failure. They run on another thread,
    // so one that blocks does not stop the test.
    std::function<Result<OpenedVault, VaultFailure>(const VaultStorage&, const QString&)> quick;
    std::function<Result<void, VaultFailure>(const VaultStorage&, const VaultSession&)> enable;
    // Declared last and so destroyed first, while the clock, counters and handlers that its
    // callbacks reach through this still exist.
    std::unique_ptr<VaultModel> model;

    explicit Fixture(bool defaultSettings = false)
    {
        VaultPlatform p;
        p.now = [this] { return clock; };
        // With defaultSettings the platform keeps its own source for the minutes, which
        // IdleMinutesComeFromTheSettings relies on.
        if (!defaultSettings)
            p.autoLockMinutes = [this] { return minutes; };
        p.clearCopiedSecret = [this] { ++clears; };
        // Does nothing, so events of the real desktop cannot lock the model in the middle of a
        // test.
        p.watchSystemEvents = [](VaultModel&) {};
        p.unlockWithBiometrics = [this](const VaultStorage& s, const QString& reason) {
            return quick ? quick(s, reason)
                         : Result<OpenedVault, VaultFailure>(VaultFailure::platform(QStringLiteral("none")));
        };
        p.enableBiometrics = [this](const VaultStorage& s, const VaultSession& session) {
            return enable ? enable(s, session)
                          : Result<void, VaultFailure>(VaultFailure::platform(QStringLiteral("none")));
        };
        model = std::make_unique<VaultModel>(testStorage(), p);
    }

    // Fractions count down to the millisecond: 0.5 moves the clock by 500 ms. Only this clock
    // moves, so waits of a minute cost no real time.
    void advance(double seconds) { clock = clock.addMSecs(qint64(seconds * 1000)); }

    // Waits for the running operation to end.
    void settle() const
    {
        // A failed ASSERT leaves only this helper. The calling test goes on and is still marked as
        // failed.
        ASSERT_TRUE(waitFor([this] { return !model->working(); }, 20000));
    }
    void unlock(const QString& password)
    {
        model->unlock(password);
        settle();
    }
    void create(const QString& password = kPassword)
    {
        model->create(password);
        settle();
        ASSERT_TRUE(model->unlocked());
    }
    // No message and an empty one look the same here. Tests that care about the difference ask
    // model->message().has_value().
    QString message() const { return model->message().value_or(QString()); }
    // Changes the master password and waits for the answer.
    std::optional<QString> changePassword(const QString& current, const QString& replacement)
    {
        bool answered = false;
        std::optional<QString> problem;
        model->changePassword(current, replacement, [&](const std::optional<QString>& p) {
            answered = true;
            problem = p;
        });
        EXPECT_FALSE(answered); // the answer comes from the event loop
        EXPECT_TRUE(waitFor([&] { return answered; }, 20000));
        // No value means the change succeeded, otherwise this is the text to show.
        return problem;
    }
};

QString waitText(int seconds)
{
    return QStringLiteral("Espera %1 segundos antes de volver a intentarlo.").arg(seconds);
}

VaultItem login(const QString& title)
{
    // The value of the second field is derived from the title, so items with different titles also
    // differ in their contents.
    VaultItem item(VaultItem::Kind::login);
    item.title = title;
    item.fields[1].value = QStringLiteral("clave-") + title;
    return item;
}

} // namespace

TEST(VaultModel, StartsLockedAndReadsTheQuickUnlockFile)
{
    {
        Fixture f;
        EXPECT_FALSE(f.model->unlocked());
        EXPECT_FALSE(f.model->working());
        EXPECT_FALSE(f.model->message().has_value());
        EXPECT_TRUE(f.model->items().isEmpty());
        EXPECT_FALSE(f.model->biometrics());
        EXPECT_EQ(f.model->storage(), testStorage());
    }
    // An empty JSON object is enough, since biometrics() turns true without the file holding
    // anything usable. The file has to exist before g is built.
    ASSERT_TRUE(writeFile(testStorage().biometricPath(), "{}"));
    Fixture g;
    EXPECT_TRUE(g.model->biometrics());
}

TEST(VaultModel, TemporariesLeftByAKillGoWhenTheControllerStarts)
{
    const VaultStorage storage = testStorage();
    // Each name is one of the store's own files followed by a dot and six characters, which is the
    // form the cleanup must recognise.
    const QStringList stale = {storage.vaultPath() + QLatin1String(".Ab12Cd"),
                               storage.backupPath() + QLatin1String(".QwErTy"),
                               storage.biometricPath() + QLatin1String(".x1y2z3")};
    // These come close to the pattern without matching it: the vault itself, a set-aside copy with
    // a longer suffix, and a six-character suffix on a name that is not the store's. Deleting any
    // of them would lose user data.
    const QStringList kept = {storage.vaultPath(), storage.vaultPath() + QLatin1String(".ilegible-20260101-120000"),
                              storage.directory + QLatin1String("/otro.Ab12Cd")};
    for (const QString& file : stale + kept)
        ASSERT_TRUE(writeFile(file, "{}"));
    Fixture f;
    for (const QString& file : stale)
        EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
    for (const QString& file : kept)
        EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
}

TEST(VaultModel, SharedControllerUsesTheApplicationStore)
{
    EXPECT_EQ(VaultModel::shared().storage(), VaultStorage::standard());
    EXPECT_EQ(&VaultModel::shared(), &VaultModel::shared());
}

TEST(VaultModel, CreateRunsOffTheCallerAndOpensAnEmptyVault)
{
    Fixture f;
    QSignalSpy working(f.model.get(), &VaultModel::workingChanged);
    QSignalSpy unlocked(f.model.get(), &VaultModel::unlockedChanged);
    f.model->create(kPassword);
    EXPECT_TRUE(f.model->working()); // returns at once
    EXPECT_FALSE(f.model->unlocked());
    f.settle();
    EXPECT_TRUE(f.model->unlocked());
    EXPECT_TRUE(f.model->items().isEmpty());
    EXPECT_FALSE(f.model->message().has_value());
    EXPECT_TRUE(f.model->idleTimerActive());
    // One change when the operation starts and one when it ends. The lock state changes only once,
    // on success.
    EXPECT_EQ(working.count(), 2);
    EXPECT_EQ(unlocked.count(), 1);
    // Opening the file through a separate storage shows that the vault reached the disk and not
    // just the model.
    EXPECT_TRUE(testStorage().unlock(kPassword));
}

TEST(VaultModel, CreateOverAnExistingVaultSaysSo)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    // A different password is used on purpose: if the existing file were overwritten, kPassword
    // would no longer open it at the end.
    f.model->create(kWrong);
    f.settle();
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_EQ(f.message(), QStringLiteral("Ya existe una bóveda en este equipo."));
    EXPECT_TRUE(testStorage().unlock(kPassword));
}

TEST(VaultModel, UnlockShowsTheElementsOrTheFailure)
{
    const QList<VaultItem> items{login("a"), login("b")};
    ASSERT_TRUE(testStorage().create(kPassword, items));
    Fixture f;
    f.unlock(kWrong);
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_EQ(f.message(), kWrongText);
    f.unlock(kPassword);
    EXPECT_TRUE(f.model->unlocked());
    EXPECT_EQ(f.model->items(), items);
    // The successful unlock must also clear the text left by the wrong password.
    EXPECT_FALSE(f.model->message().has_value());
}

TEST(VaultModel, FileFailuresBecomeTheirMessages)
{
    const VaultStorage s = testStorage();
    ASSERT_TRUE(s.create(kPassword, {}));
    // Every row starts from this valid file and changes a single key, so the message can be traced
    // to that one change.
    QJsonObject o = QJsonDocument::fromJson(readFile(s.vaultPath())).object();
    const struct
    {
        QJsonObject file;
        QString message;
    } table[] = {
        {[&] {
             QJsonObject c = o;
             c["version"] = 2;
             return c;
         }(),
         QStringLiteral("La bóveda se creó con una versión más nueva de la app. Actualízala.")},
        {[&] {
             QJsonObject c = o;
             c.remove("salt");
             return c;
         }(),
         QStringLiteral("El archivo de la bóveda está dañado o fue modificado. No se ha tocado; hay una copia "
                        "anterior junto a él.")},
    };
    for (const auto& row : table) {
        ASSERT_TRUE(writeFile(s.vaultPath(), QJsonDocument(row.file).toJson()));
        Fixture f;
        // The password is right, so the failure can only come from the altered file.
        f.unlock(kPassword);
        EXPECT_FALSE(f.model->unlocked());
        EXPECT_EQ(f.message(), row.message);
    }
    // Neither a failed write without a known cause nor a platform error has a text of its own, so
    // both fall back to the generic one.
    EXPECT_EQ(VaultModel::describe(VaultFailure::of(VaultError::cannotWrite)), kGeneric);
    EXPECT_EQ(VaultModel::describe(VaultFailure::platform(QStringLiteral("x"))), kGeneric);
}

TEST(VaultModel, WrongPasswordsBackOffFromTheThird)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    // Wrong attempt n waits this long after it (0: no wait).
    const int waits[] = {0, 0, 2, 4, 8, 16, 32, 60, 60, 60};
    // The third wrong attempt brings a wait of 2 seconds, and each further one doubles it: 4, 8,
    // 16, 32. The eighth would give 64 but is capped at 60, and it stays there.
    for (int n = 0; n < int(std::size(waits)); ++n) {
        SCOPED_TRACE(n + 1);
        f.unlock(kWrong); // runs: the previous wait is over (or there was none)
        EXPECT_EQ(f.message(), kWrongText);
        if (waits[n] == 0)
            continue;
        // Within the wait nothing runs and the notice says how long.
        f.model->unlock(kPassword);
        // Even the right password is refused during the wait, and no operation is started for it.
        EXPECT_FALSE(f.model->working());
        EXPECT_EQ(f.message(), waitText(waits[n]));
        // Half a second is left, which is shown as 1 because the remaining time is rounded up. It
        // never reads 0 while the wait still holds.
        f.advance(waits[n] - 0.5);
        f.model->unlock(kPassword);
        EXPECT_EQ(f.message(), waitText(1));
        // This completes the wait exactly, so the next round's wrong attempt runs instead of being
        // refused.
        f.advance(0.5);
    }
}

TEST(VaultModel, TheWaitIsRoundedUpAndNotRefreshed)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.unlock(kWrong);
    f.advance(0.8); // 1.2 s left
    QSignalSpy spy(f.model.get(), &VaultModel::messageChanged);
    f.model->unlock(kPassword);
    EXPECT_EQ(f.message(), waitText(2));
    f.advance(0.5);
    // By now 0.7 seconds are left, which would read 1 if the notice were recomputed. The single
    // messageChanged below confirms that it was not.
    EXPECT_EQ(f.message(), waitText(2)); // the notice stays as it was
    EXPECT_EQ(spy.count(), 1);
    // 0.8 + 0.5 + 0.7 makes exactly 2 seconds, so the unlock is accepted at the very end of the
    // wait and not only after it.
    f.advance(0.7);
    f.unlock(kPassword);
    EXPECT_TRUE(f.model->unlocked());
}

TEST(VaultModel, QuickUnlockResetsTheCountButNotTheWait)
{
    ASSERT_TRUE(testStorage().create(kPassword, {login("x")}));
    Fixture f;
    f.quick = [](const VaultStorage& s, const QString& reason) -> Result<OpenedVault, VaultFailure> {
        EXPECT_EQ(reason, QStringLiteral("abrir tu bóveda"));
        return s.unlock(kPassword); // stands in for the user-presence check
    };
    for (int i = 0; i < 3; ++i)
        f.unlock(kWrong);
    f.model->unlockWithBiometrics(); // the back-off does not apply
    f.settle();
    EXPECT_TRUE(f.model->unlocked());
    f.model->lock();
    f.model->unlock(kPassword);
    // The clock has not moved since the third wrong password, so the whole wait is still there.
    // Opening by quick unlock must not be a way to cancel it.
    EXPECT_EQ(f.message(), waitText(2));
    f.advance(2);
    // The count starts again: one wrong password gives no wait.
    f.unlock(kWrong);
    // Had the count gone on from three, the wrong password just before would have started a new
    // wait and this call would be refused. That it runs shows the count was back at zero.
    f.model->unlock(kWrong);
    EXPECT_TRUE(f.model->working());
    f.settle();
    EXPECT_EQ(f.message(), kWrongText);
}

TEST(VaultModel, QuickUnlockFailures)
{
    const VaultStorage s = testStorage();
    ASSERT_TRUE(s.create(kPassword, {}));
    ASSERT_TRUE(writeFile(s.biometricPath(), "{}"));
    Fixture f;
    ASSERT_TRUE(f.model->biometrics());

    // Cancelled or refused by the platform: nothing shown, file kept.
    f.quick = [](const VaultStorage&, const QString&) -> Result<OpenedVault, VaultFailure> {
        // A platform failure stays silent here, because a user who cancels needs no error. The
        // same kind of failure while switching the quick unlock on does get a message, see
        // SwitchingTheQuickUnlock.
        return VaultFailure::platform(QStringLiteral("cancelled"));
    };
    f.model->unlockWithBiometrics();
    f.settle();
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_FALSE(f.model->message().has_value());
    EXPECT_TRUE(f.model->biometrics());

    // A stale file: the layer removes it and reports damage, which is shown.
    f.quick = [](const VaultStorage& st, const QString&) -> Result<OpenedVault, VaultFailure> {
        st.disableBiometrics();
        return VaultError::damaged;
    };
    f.model->unlockWithBiometrics();
    f.settle();
    EXPECT_EQ(f.message().left(40), QStringLiteral("El archivo de la bóveda está dañado o fu"));
    // The handler removed the file behind the model's back, so the model has to look at the disk
    // again after a failure.
    EXPECT_FALSE(f.model->biometrics());
}

TEST(VaultModel, OneOperationAtATime)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    // The semaphore starts empty, so the handler blocks on its worker thread until the test
    // releases it. That keeps the first operation running while the other calls are made.
    auto gate = std::make_shared<QSemaphore>();
    auto runs = std::make_shared<std::atomic<int>>(0);
    f.quick = [gate, runs](const VaultStorage& s, const QString&) -> Result<OpenedVault, VaultFailure> {
        ++*runs;
        gate->acquire();
        return s.unlock(kPassword);
    };
    f.model->unlockWithBiometrics();
    f.model->unlockWithBiometrics();
    f.model->unlock(kPassword);
    f.model->create(kPassword);
    EXPECT_TRUE(f.model->working());
    // Must come after all the competing calls. Released earlier, the first operation could end and
    // one of them would rightly be accepted.
    gate->release();
    f.settle();
    // The second quick unlock never reached the handler. The calls to unlock() and create() were
    // dropped as well, rather than queued.
    EXPECT_EQ(runs->load(), 1);
    EXPECT_TRUE(f.model->unlocked());
}

TEST(VaultModel, OutcomesAlwaysArriveFromTheEventLoop)
{
    // An operation that ends before its outcome is awaited still reports
    // later, never inside the call that started it.
    Fixture f;
    f.quick = [](const VaultStorage&, const QString&) -> Result<OpenedVault, VaultFailure> {
        return VaultError::damaged;
    };
    // Repeated because the handler may finish before or after the starting call returns, and a
    // single round could miss the bad order.
    for (int i = 0; i < 200; ++i) {
        f.model->unlockWithBiometrics();
        ASSERT_TRUE(f.model->working()) << i;
        // From the second round on, a message is left over from the round before, so this also
        // checks that starting an operation clears it.
        EXPECT_FALSE(f.model->message().has_value());
        f.settle();
        EXPECT_TRUE(f.model->message().has_value());
    }
}

TEST(VaultModel, AnOutcomeOvertakenByALockIsDropped)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    {
        Fixture f;
        f.model->unlock(kPassword);
        // The event loop has not run since unlock(), so its outcome cannot have been delivered
        // yet. The lock is sure to come first.
        f.model->lock();
        f.settle();
        EXPECT_FALSE(f.model->unlocked());
        EXPECT_TRUE(f.model->items().isEmpty());
        EXPECT_FALSE(f.model->idleTimerActive());
        // The next unlock is not refused.
        f.unlock(kPassword);
        EXPECT_TRUE(f.model->unlocked());
    }
    // A creation overtaken by a lock leaves its file and a locked vault.
    ASSERT_TRUE(QFile::remove(testStorage().vaultPath()));
    Fixture g;
    g.model->create(kPassword);
    g.model->lock();
    g.settle();
    EXPECT_FALSE(g.model->unlocked());
    // The lock discards only the session. The file is complete and opens with the password given
    // to create().
    EXPECT_TRUE(QFileInfo::exists(testStorage().vaultPath()));
    EXPECT_TRUE(testStorage().unlock(kPassword));
}

TEST(VaultModel, ChangingThePasswordRunsOffTheGuiThreadAndALockDropsTheNewSession)
{
    const VaultStorage s = testStorage();
    ASSERT_TRUE(s.create(kPassword, {login("a")}));
    Fixture f;
    f.unlock(kPassword);
    const QString fresh = QStringLiteral("nueva contraseña maestra");
    bool answered = false;
    // Starts as an error text, so the empty value expected later can only have been set by the
    // callback.
    std::optional<QString> problem = kGeneric;
    f.model->changePassword(kPassword, fresh, [&](const std::optional<QString>& p) {
        answered = true;
        problem = p;
    });
    EXPECT_TRUE(f.model->changingPassword());
    EXPECT_FALSE(f.model->put(login("b"))); // not while the file is re-keyed
    EXPECT_EQ(f.message(), kGeneric);
    // A second change meanwhile is refused.
    EXPECT_EQ(f.changePassword(kPassword, QStringLiteral("tercera contraseña maestra")),
              std::optional<QString>(kGeneric));
    f.model->lock();
    ASSERT_TRUE(waitFor([&] { return answered; }, 20000));
    // The lock does not turn the change into a failure: the file was re-keyed and the caller is
    // told so. Only the new session is thrown away.
    EXPECT_EQ(problem, std::nullopt);
    EXPECT_FALSE(f.model->changingPassword());
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_FALSE(f.model->put(login("c"))); // no session came back
    // The new password opens the file, so the user must not be left believing that the old one
    // still holds.
    EXPECT_TRUE(s.unlock(fresh));
}

TEST(VaultModel, ControllerGoneBeforeTheOperationEnds)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    // Shared and captured by value, because the worker still uses them after the model is gone.
    auto gate = std::make_shared<QSemaphore>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        Fixture f;
        f.quick = [gate, done](const VaultStorage& s, const QString&) -> Result<OpenedVault, VaultFailure> {
            gate->acquire();
            auto r = s.unlock(kPassword);
            *done = true;
            return r;
        };
        f.model->unlockWithBiometrics();
        // The worker is blocked on the gate at this point, so the destructor must not wait for it.
        // If it did, the release below would never be reached. The fixture itself has to outlive
        // the handler, which is called through it.
        f.model.reset();
        gate->release();
        ASSERT_TRUE(waitFor([&] { return done->load(); }));
        waitFor([] { return false; }, 200); // let a stray delivery arrive, if any
    }
    SUCCEED();
}

TEST(VaultModel, LockDropsTheOpenedVaultButKeepsMessageAndWait)
{
    ASSERT_TRUE(testStorage().create(kPassword, {login("a")}));
    Fixture f;
    f.unlock(kPassword);
    ASSERT_TRUE(f.model->unlocked());
    // Created after the unlock, so it counts just the change made by the lock.
    QSignalSpy items(f.model.get(), &VaultModel::itemsChanged);
    f.model->lock();
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_TRUE(f.model->items().isEmpty());
    EXPECT_FALSE(f.model->idleTimerActive());
    EXPECT_EQ(items.count(), 1);
    // Locking also asks for a copied secret to be cleared, once per call to lock(), even when the
    // vault is already locked.
    EXPECT_EQ(f.clears, 1);
    EXPECT_FALSE(f.model->put(login("b"))); // no session: nothing written
    f.model->lock();                        // locking a locked vault only asks the clipboard again
    EXPECT_EQ(f.clears, 2);
    f.unlock(kWrong);
    f.model->lock();
    EXPECT_EQ(f.message(), kWrongText);
}

TEST(VaultModel, QuittingLocks)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    f.unlock(kPassword);
    ASSERT_TRUE(f.model->unlocked());
    // The signal is private to QCoreApplication, so it is invoked by name. The direct connection
    // runs the slots before the call returns, and the application does not really quit.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(f.model->unlocked());
    EXPECT_EQ(f.clears, 1);
}

TEST(VaultModel, IdleTimeLocks)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    const struct
    {
        int minutes;
        int lockAfter; // seconds
    } table[] = {{0, 300}, {-2, 300}, {1, 60}, {15, 900}};
    // For 1 minute: activity comes at second 50 and the check 60 seconds later, 110 after opening.
    // The vault stays open because only the time since the activity counts. One more second makes
    // 61 and locks it.
    for (const auto& row : table) {
        SCOPED_TRACE(row.minutes);
        Fixture f;
        f.minutes = row.minutes;
        f.unlock(kPassword);
        f.advance(row.lockAfter - 10);
        f.model->noteActivity(); // counts: the idle time starts again
        f.advance(row.lockAfter);
        // Called by hand, because the idle timer runs on real time and would not notice the test's
        // clock moving.
        f.model->checkIdle();
        EXPECT_TRUE(f.model->unlocked()); // exactly the limit is not more than it
        f.advance(1);
        f.model->checkIdle();
        EXPECT_FALSE(f.model->unlocked());
        EXPECT_EQ(f.clears, 1);
    }
}

TEST(VaultModel, IdleMinutesComeFromTheSettings)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f(true);
    f.unlock(kPassword);
    // 61 seconds lie between the two limits used here, so the same idle time is allowed at 5
    // minutes and locks at 1.
    f.advance(61);
    f.model->checkIdle();
    EXPECT_TRUE(f.model->unlocked()); // never set: 5 minutes
    ASSERT_TRUE(Settings::shared().setInteger(SettingKey::vaultAutoLockMinutes, 1));
    f.model->checkIdle(); // read afresh
    EXPECT_FALSE(f.model->unlocked());
}

TEST(VaultModel, ActivityWhileLockedDoesNotCount)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    f.minutes = 1;
    f.unlock(kPassword);
    f.model->lock();
    f.advance(100);
    f.model->noteActivity();
    f.unlock(kPassword); // opening sets the activity time anyway
    // 59 seconds after the second unlock is within the minute. Counted from the first unlock it
    // would be 159 and the vault would lock.
    f.advance(59);
    f.model->checkIdle();
    EXPECT_TRUE(f.model->unlocked());
}

TEST(VaultModel, PutReplacesInPlaceOrAppendsAndDeleteRemoves)
{
    const QList<VaultItem> start{login("a"), login("b"), login("c")};
    ASSERT_TRUE(testStorage().create(kPassword, start));
    Fixture f;
    f.unlock(kPassword);
    // Moves the clock away from the moment of opening, so the expected updated time can only be
    // that of the put().
    f.advance(42);

    // The copy keeps the id of the original, which is how put() finds the item to replace even
    // though its title is new. An item with an unknown id is appended.
    VaultItem changed = start[1];
    changed.title = QStringLiteral("b2");
    ASSERT_TRUE(f.model->put(changed));
    ASSERT_EQ(f.model->items().size(), 3);
    EXPECT_EQ(f.model->items()[1].title, QStringLiteral("b2"));
    EXPECT_EQ(f.model->items()[1].updated, f.clock);

    const VaultItem added = login("d");
    ASSERT_TRUE(f.model->put(added));
    ASSERT_EQ(f.model->items().size(), 4);
    EXPECT_EQ(f.model->items()[3].id, added.id);

    f.model->deleteItem(start[0]);
    QStringList titles;
    for (const VaultItem& i : f.model->items())
        titles << i.title;
    EXPECT_EQ(titles, (QStringList{"b2", "c", "d"}));

    // Read back from disk to show that each change was saved at once, in the same order as in
    // memory.
    const auto stored = testStorage().unlock(kPassword);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.value().items, f.model->items());
}

TEST(VaultModel, AFailedWriteKeepsTheElementsAndTheVaultOpen)
{
    ASSERT_TRUE(testStorage().create(kPassword, {login("a")}));
    Fixture f;
    f.unlock(kPassword);
    const QList<VaultItem> before = f.model->items();
    // A directory that is not empty now stands where the backup file belongs. Saving makes that
    // copy first, so put() has to fail before the vault is touched.
    ASSERT_TRUE(QDir().mkpath(testStorage().backupPath() + QLatin1String("/x"))); // the copy cannot be made
    EXPECT_FALSE(f.model->put(login("b")));
    EXPECT_EQ(f.message(), kGeneric);
    EXPECT_EQ(f.model->items(), before);
    EXPECT_TRUE(f.model->unlocked());
    ASSERT_TRUE(QDir(testStorage().backupPath()).removeRecursively());
    // The same session can save again once the obstacle is gone, and the success clears the
    // earlier message.
    EXPECT_TRUE(f.model->put(login("b")));
    EXPECT_FALSE(f.model->message().has_value());
}

TEST(VaultModel, ASaveOnAFullDiskNamesTheCause)
{
    FullDisk disk(Sandbox::current().support() + QLatin1String("/vault"));
    ASSERT_TRUE(testStorage().create(kPassword, {login("a")}));
    Fixture f;
    f.unlock(kPassword);
    const QList<VaultItem> before = f.model->items();
    // Filled only after the vault is created and opened, so the save is the step that runs out of
    // space.
    disk.fill();
    EXPECT_FALSE(f.model->put(login("b")));
    EXPECT_EQ(f.message(), QStringLiteral("No se pudo completar la operación: no queda espacio en el disco."));
    EXPECT_EQ(f.model->items(), before);
    EXPECT_TRUE(f.model->unlocked());
}

TEST(VaultModel, ChangePassword)
{
    const VaultStorage s = testStorage();
    ASSERT_TRUE(s.create(kPassword, {login("a")}));
    ASSERT_TRUE(writeFile(s.biometricPath(), "{}"));
    Fixture f;
    const QString fresh = QStringLiteral("nueva contraseña maestra");
    EXPECT_EQ(f.changePassword(kPassword, fresh), std::optional<QString>(kGeneric)); // locked

    f.unlock(kPassword);
    // Refused without side effects: the old password still opens the file and the quick unlock
    // stays enabled.
    EXPECT_EQ(f.changePassword(kWrong, fresh), std::optional<QString>(kWrongText));
    EXPECT_TRUE(s.unlock(kPassword)); // nothing changed
    EXPECT_TRUE(f.model->biometrics());

    EXPECT_EQ(f.changePassword(kPassword, fresh), std::nullopt);
    // A successful change also removes the quick unlock file, so the user has to enable it again.
    EXPECT_FALSE(f.model->biometrics());
    EXPECT_FALSE(QFileInfo::exists(s.biometricPath()));
    EXPECT_FALSE(s.unlock(kPassword));
    // The controller keeps working with the new key.
    ASSERT_TRUE(f.model->put(login("b")));
    const auto opened = s.unlock(fresh);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, f.model->items());

    // A wrong current password is not counted towards the back-off.
    f.model->lock();
    // Two wrong attempts bring no wait. If the wrong password given to changePassword() had
    // counted, these would make three and the unlock below would be refused.
    for (int i = 0; i < 2; ++i)
        f.unlock(kWrong);
    f.unlock(fresh);
    EXPECT_TRUE(f.model->unlocked());
}

TEST(VaultModel, SwitchingTheQuickUnlock)
{
    const VaultStorage s = testStorage();
    ASSERT_TRUE(s.create(kPassword, {}));
    Fixture f;
    f.enable = [](const VaultStorage& st, const VaultSession& session) -> Result<void, VaultFailure> {
        EXPECT_EQ(session.key.size(), 32u);
        // Writing the file is all it takes for the model to report the quick unlock as enabled.
        return VaultStorage::writePrivately("{}", st.biometricPath());
    };
    f.model->setBiometrics(true); // locked: nothing is attempted
    EXPECT_FALSE(f.model->enablingBiometrics());
    EXPECT_FALSE(f.model->biometrics());
    f.unlock(kPassword);
    // Created after the attempt made while locked, so it counts only the switch that works.
    QSignalSpy spy(f.model.get(), &VaultModel::biometricsChanged);
    f.model->setBiometrics(true);
    EXPECT_TRUE(f.model->enablingBiometrics()); // runs off the GUI thread
    ASSERT_TRUE(waitFor([&] { return !f.model->enablingBiometrics(); }));
    EXPECT_TRUE(f.model->biometrics());
    EXPECT_EQ(spy.count(), 1);
    f.model->setBiometrics(false);
    // Switching off needs no wait: the state and the file are gone when the call returns.
    EXPECT_FALSE(f.model->biometrics());
    EXPECT_FALSE(s.biometricsEnabled());

    f.enable = [](const VaultStorage&, const VaultSession&) -> Result<void, VaultFailure> {
        return VaultFailure::platform(QStringLiteral("no user-presence check"));
    };
    f.model->setBiometrics(true);
    ASSERT_TRUE(waitFor([&] { return !f.model->enablingBiometrics(); }));
    EXPECT_EQ(f.message(), QStringLiteral("No se pudo activar la huella."));
    EXPECT_FALSE(f.model->biometrics());
}

TEST(VaultModel, SwitchingTheQuickUnlockOffWhileItIsSetUpUndoesIt)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    Fixture f;
    // Captured by reference, which is fine only because the test waits for the set-up to end
    // before this goes out of scope.
    std::atomic<bool> release{false};
    f.enable = [&release](const VaultStorage& st, const VaultSession&) -> Result<void, VaultFailure> {
        while (!release.load())
            QThread::msleep(5);
        return VaultStorage::writePrivately("{}", st.biometricPath());
    };
    f.unlock(kPassword);
    f.model->setBiometrics(true);
    // Arrives while the handler is held in its loop. The handler then still writes its file, so
    // the model has to remember the request and remove the file afterwards.
    f.model->setBiometrics(false);
    release = true;
    ASSERT_TRUE(waitFor([&] { return !f.model->enablingBiometrics(); }));
    EXPECT_FALSE(f.model->biometrics());
    EXPECT_FALSE(testStorage().biometricsEnabled());
    // The user asked for this outcome, so it is not reported as a failed activation.
    EXPECT_FALSE(f.model->message().has_value());
}

TEST(VaultModel, OnlyInputInTheVaultWindowAndItsSheetsKeepsItOpen)
{
    ASSERT_TRUE(testStorage().create(kPassword, {}));
    // Plain objects are enough, since the window is recognised by its object name, looked up
    // through the parents: field, sheet, vaultWindow. Parents are declared before their children
    // so that the children are destroyed first.
    QObject vaultWindow;
    vaultWindow.setObjectName(VaultActivityMonitor::windowIdentifier());
    QObject sheet(&vaultWindow);
    QObject field(&sheet);
    QObject mainWindow;
    mainWindow.setObjectName(QStringLiteral("main"));
    QObject mainField(&mainWindow);
    EXPECT_EQ(VaultActivityMonitor::windowIdentifier(), QStringLiteral("quorvantel-vault"));

    // Key presses, clicks and scrolling count as activity, but only below the vault window. Mouse
    // movement and key releases do not count even there.
    const struct
    {
        const char* name;
        QObject* receiver;
        QEvent::Type type;
        bool keepsOpen;
    } table[] = {
        {"key in a sheet's field", &field, QEvent::KeyPress, true},
        {"click in the window", &vaultWindow, QEvent::MouseButtonPress, true},
        {"scroll in a sheet", &sheet, QEvent::Wheel, true},
        {"mouse movement", &field, QEvent::MouseMove, false},
        {"key release only", &field, QEvent::KeyRelease, false},
        {"typing in the main window", &mainField, QEvent::KeyPress, false},
        {"click in the main window", &mainWindow, QEvent::MouseButtonPress, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.minutes = 1;
        f.unlock(kPassword);
        f.advance(50);
        QEvent event(row.type);
        // sendEvent() delivers before it returns, so the activity is noted at second 50. The check
        // at second 70 then sees 20 idle seconds if the event counted, and 70, over the one-minute
        // limit, if it did not.
        QCoreApplication::sendEvent(row.receiver, &event);
        f.advance(20);
        f.model->checkIdle();
        EXPECT_EQ(f.model->unlocked(), row.keepsOpen);
    }
}
