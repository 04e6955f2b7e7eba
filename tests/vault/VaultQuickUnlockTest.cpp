// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fingerprint quick unlock against the real desktop keyring
// (gnome-keyring-daemon on a private bus, the in-memory session collection)
// and a fake fingerprint service of ours on the same bus.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

#include <sys/prctl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "FakeReader.h"
#include "KeyringBus.h"
#include "Sandbox.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultModel.h"
#include "vault/VaultQuickUnlock.h"

namespace {

// The accented letters make this password longer in UTF-8 than in characters; every vault that
// createVault makes is opened with it.
const QString kPassword = QStringLiteral("contraseña maestra larga");
// The text the controller must show when an unlock ends in VaultError::damaged, compared letter
// for letter with model->message().
const QString kDamaged = QStringLiteral(
    "El archivo de la bóveda está dañado o fue modificado. No se ha tocado; hay una copia anterior junto a él.");

VaultStorage testStorage()
{
    // Count and lower bound are both 1000, so a derivation takes little time and the count still
    // lies within the bounds the store enforces. The folder lies inside the current sandbox.
    return VaultStorage(Sandbox::current().support() + QLatin1String("/vault"), 1000, 1000);
}

// The elements every test's vault holds (made once: each element gets a
// random id).
const QList<VaultItem>& sampleItems()
{
    // A static local is built on the first call and then shared, so a list read back from a vault
    // can be compared with this one, ids included. Building it anew for each call would give other
    // ids and break those comparisons.
    static const QList<VaultItem> items = [] {
        VaultItem login(VaultItem::Kind::login);
        login.title = QStringLiteral("demo-db");
        login.fields[1].value = QStringLiteral("s3creto");
        return QList<VaultItem>{login};
    }();
    return items;
}

// Builds the reader's arguments from one comma-separated list, for example
// "left-thumb,right-index-finger" for two enrolled fingers. Callers append further options to the
// returned list with <<.
QStringList fingers(const char* list)
{
    return {QStringLiteral("--fingers"), QString::fromLatin1(list)};
}

// One test's private bus, vault and reader.
struct Fixture
{
    // Shared by the fixtures, so a keyring item left by one test would still be there for the
    // next; the destructor therefore removes it.
    const KeyringBus& bus = KeyringBus::shared();
    VaultStorage storage = testStorage();
    // Stays null until start() runs, so the last part of the availability test can ask while no
    // fake reader is on the bus.
    std::unique_ptr<FakeReader> reader;
    QStringList prompts; // texts the prompt was shown with
    // When set, the prompt calls its cancel function before it returns, which is the earliest
    // moment a user could cancel.
    std::atomic<bool> cancelAtOnce{false};
    // Counts how often the function returned by the prompt was run; a value of 1 after an unlock
    // means the prompt was taken down exactly once.
    std::atomic<int> closed{0};

    // Returns false both for a bus that is not ready and for a reader that did not come up.
    // START_OR_SKIP looks at the bus first, so there a false result means the reader.
    bool start(const QStringList& readerArgs)
    {
        if (!bus.ready())
            return false;
        reader = std::make_unique<FakeReader>(bus.address(), readerArgs);
        return reader->ready();
    }
    // Replaces the reader while vault, quick-unlock file and keyring item stay, which lets a test
    // enable with one reader and unlock with another. The reset comes first because make_unique
    // would otherwise build the new reader while the old one still lived on the same bus.
    // ASSERT_TRUE needs a function returning void.
    void restartReader(const QStringList& readerArgs)
    {
        reader.reset();
        reader = std::make_unique<FakeReader>(bus.address(), readerArgs);
        ASSERT_TRUE(reader->ready());
    }
    // Makes a new object for each call, so what carries over from enable() to unlock() is what
    // lies on disk and in the keyring. The prompt captures this, so the fixture must outlive every
    // object made here.
    VaultQuickUnlock quick(int timeoutMs = 10000)
    {
        VaultQuickUnlock::Options o;
        // The session collection is held in memory, so no test item reaches a keyring stored on
        // disk.
        o.collection = QString::fromLatin1(VaultKeyring::sessionCollection);
        o.fingerprintBus = bus.address();
        o.verifyTimeoutMs = timeoutMs;
        o.prompt = [this](const QString& text, std::function<void()> cancel) -> std::function<void()> {
            prompts.append(text);
            if (cancelAtOnce)
                cancel();
            // The caller gets this function to take the prompt down; counting its calls shows
            // whether every ending of a check closes what it opened.
            return [this] { ++closed; };
        };
        return VaultQuickUnlock(o);
    }
    // A missing or undecodable file gives a default record instead of a failure, so callers have
    // to check the fields they depend on.
    VaultQuickUnlockFile record() const
    {
        const auto r = VaultQuickUnlockFile::decode(readFile(storage.biometricPath()));
        return r.value_or(VaultQuickUnlockFile{});
    }
    // False covers a lookup that failed as well as one that found nothing; only a successful
    // lookup with a value counts as present.
    bool itemExists(const QByteArray& keyId) const
    {
        const auto found = VaultKeyring::lookup(keyId);
        return found.ok() && found.value().has_value();
    }
    // The order matters: the key id of the keyring item is recorded in a file inside the folder,
    // so the item has to be removed before the folder is. Members are destroyed after this body,
    // so the reader is still running here.
    ~Fixture()
    {
        // The test's keyring item and vault go with it.
        storage.disableBiometrics();
        QDir(storage.directory).removeRecursively();
    }
};

// A macro, because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which has to
// be the test itself. A bus that is not ready skips the test, while a reader that fails to start
// on a working bus fails it. The do/while makes it one statement; a comma inside braces in args
// would split the argument.
#define START_OR_SKIP(f, args)                                                                                         \
    do {                                                                                                               \
        if (!(f).bus.ready())                                                                                          \
            GTEST_SKIP() << (f).bus.why().toStdString();                                                               \
        ASSERT_TRUE((f).start(args));                                                                                  \
    } while (false)

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. After a
// failure the caller goes on with an empty session.
VaultSession createVault(const VaultStorage& s)
{
    auto session = s.create(kPassword, sampleItems());
    EXPECT_TRUE(session.ok());
    return session.ok() ? std::move(session).value() : VaultSession{};
}

// A controller over the store whose quick unlock is the test's.
std::unique_ptr<VaultModel> modelOver(Fixture& f)
{
    VaultPlatform p;
    // An empty handler keeps desktop events out of the tests, so nothing but the test's own calls
    // drives the model.
    p.watchSystemEvents = [](VaultModel&) {};
    // The lambdas hold the fixture by reference and build a new quick unlock on each call. The
    // fixture has to be declared before the model so that it is destroyed after it.
    p.unlockWithBiometrics = [&f](const VaultStorage& s, const QString& reason) { return f.quick().unlock(s, reason); };
    p.enableBiometrics = [&f](const VaultStorage& s, const VaultSession& session) {
        return f.quick().enable(s, session);
    };
    p.quickUnlockAvailability = [&f] { return f.quick().availability(); };
    return std::make_unique<VaultModel>(f.storage, p);
}

} // namespace

// Follows the whole path through the controller: unlock with the password, switch on, inspect file
// and keyring item, lock, then unlock by finger. The reader's call log at the end shows the order
// in which the device was used.
TEST(VaultQuickUnlock, EnablingThroughTheControllerWritesAPrivateFileAndUnlockingGivesTheElements)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger,left-thumb"));
    (void)createVault(f.storage);
    auto model = modelOver(f);
    model->unlock(kPassword);
    ASSERT_TRUE(waitFor([&] { return model->unlocked(); }, 20000));
    model->setBiometrics(true);
    // Waits for the work to end and not for success, so a failure shows up in the checks below
    // instead of as a time-out.
    ASSERT_TRUE(waitFor([&] { return !model->enablingBiometrics(); }, 20000));
    EXPECT_FALSE(model->message().has_value());
    EXPECT_TRUE(model->biometrics());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(f.storage.biometricPath()).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const QByteArray json = readFile(f.storage.biometricPath());
    EXPECT_FALSE(json.contains('\n')); // compact
    const VaultQuickUnlockFile r = f.record();
    // The record carries the salt of its vault, which is how a file belonging to another vault is
    // recognised.
    EXPECT_EQ(r.vaultSalt, f.storage.load().value().salt);
    EXPECT_EQ(r.keyId.size(), 16);
    // 60 bytes are a 12-byte nonce, the 32-byte sealed key and a 16-byte tag.
    EXPECT_EQ(r.wrappedKey.size(), 60);
    // The reader listed the right index finger first and the digest here is given the left thumb
    // first; equality shows that order does not count.
    EXPECT_EQ(r.fingers, VaultQuickUnlockFile::fingersDigest(
                             {QStringLiteral("left-thumb"), QStringLiteral("right-index-finger")}));
    // The file holds only the id; the 32-byte secret is found in the keyring under it.
    const auto secret = VaultKeyring::lookup(r.keyId);
    ASSERT_TRUE(secret.ok() && secret.value().has_value());
    EXPECT_EQ(secret.value()->size(), 32u);

    // Locking first means the elements compared below can only come from the unlock by finger.
    model->lock();
    model->unlockWithBiometrics();
    ASSERT_TRUE(waitFor([&] { return !model->working(); }, 20000));
    EXPECT_TRUE(model->unlocked());
    EXPECT_EQ(model->items(), sampleItems());
    EXPECT_EQ(f.prompts, QStringList{QStringLiteral("Toca el lector de huellas para abrir tu bóveda")});
    EXPECT_EQ(f.closed.load(), 1);
    const QStringList calls = f.reader->calls();
    // Skips whatever the log holds before the first claim. The trailing space belongs to the
    // logged entry. If there were no claim, the next check would fail, since the first entry would
    // be a different one.
    const QStringList tail = calls.mid(calls.indexOf(QStringLiteral("Claim ")));
    EXPECT_EQ(tail.mid(0, 1), QStringList{QStringLiteral("Claim ")});
    EXPECT_TRUE(tail.contains(QStringLiteral("VerifyStart any")));
    // The check is stopped before the device is released, and nothing follows the release.
    EXPECT_EQ(tail.mid(tail.size() - 2), (QStringList{QStringLiteral("VerifyStop"), QStringLiteral("Release")}));
}

// The reader first reports a retry and then a match within one check. unlock() must treat the
// first report as unfinished business and return the elements and the same session that enabling
// used.
TEST(VaultQuickUnlock, RetryReportsKeepTheReaderWaiting)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger")
                         << QStringLiteral("--outcome") << QStringLiteral("retry-then-match"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    const auto opened = f.quick().unlock(f.storage, QStringLiteral("probar"));
    ASSERT_TRUE(opened.ok()) << opened.failure().detail.toStdString();
    EXPECT_EQ(opened.value().items, sampleItems());
    EXPECT_TRUE(opened.value().session == session);
}

// Every way the finger check can end without a match: a platform failure
// (which the controller shows as nothing), the file and the item kept, the
// reader released unless it went away.
TEST(VaultQuickUnlock, AFailedFingerCheckKeepsTheFileAndTheItem)
{
    const struct
    {
        const char* name;
        const char* outcome;
        bool cancel;
        // Returned by the third argument of unlock(), through which a caller says it no longer
        // wants the answer.
        bool abandon;
        // Only the time-out row shortens this, to 300 ms with a reader that stays silent; the
        // others must end for their own reason well before 10000.
        int timeoutMs;
        // False only where the reader vanishes, since no service is left whose log could show the
        // release.
        bool released;
    } table[] = {
        {"no match", "no-match", false, false, 10000, true},   {"cancelled", "silent", true, false, 10000, true},
        {"caller gone", "silent", false, true, 10000, true},   {"time-out", "silent", false, false, 300, true},
        {"reader gone", "vanish", false, false, 10000, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Fixture f;
        START_OR_SKIP(f, fingers("right-index-finger"));
        const VaultSession session = createVault(f.storage);
        ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
        const QByteArray keyId = f.record().keyId;
        // Enabling was done with a reader of default behaviour. The replacement lists the same
        // finger, because a changed set would be refused before the reader is claimed and the
        // row's outcome would never come into play.
        f.restartReader(fingers("right-index-finger")
                        << QStringLiteral("--outcome") << QString::fromLatin1(row.outcome));
        f.cancelAtOnce = row.cancel;
        const auto opened =
            f.quick(row.timeoutMs).unlock(f.storage, QStringLiteral("abrir tu bóveda"), [&] { return row.abandon; });
        ASSERT_FALSE(opened.ok());
        // A failure without a VaultError is the platform kind, which the controller does not turn
        // into a message.
        EXPECT_FALSE(opened.failure().error.has_value()) << opened.failure().detail.toStdString();
        EXPECT_TRUE(f.storage.biometricsEnabled());
        EXPECT_TRUE(f.itemExists(keyId));
        // One prompt for enable() and unlock() together: enabling shows none, and the unlock shows
        // its own once and closes it once.
        EXPECT_EQ(f.prompts.size(), 1);
        EXPECT_EQ(f.closed.load(), 1);
        if (row.released) {
            const QStringList calls = f.reader->calls();
            EXPECT_EQ(calls.mid(calls.size() - 2),
                      (QStringList{QStringLiteral("VerifyStop"), QStringLiteral("Release")}));
        }
        f.storage.disableBiometrics();
        QFile::remove(f.storage.vaultPath());
        QFile::remove(f.storage.backupPath());
    }
}

// The same cancellation as in the table above, seen from the controller: the model stays locked,
// has no message and still reports the switch as on.
TEST(VaultQuickUnlock, ACancelledCheckShowsNothingAndKeepsTheSwitchOn)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger") << QStringLiteral("--outcome") << QStringLiteral("silent"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    f.cancelAtOnce = true;
    auto model = modelOver(f);
    model->unlockWithBiometrics();
    ASSERT_TRUE(waitFor([&] { return !model->working(); }, 20000));
    EXPECT_FALSE(model->unlocked());
    EXPECT_FALSE(model->message().has_value());
    EXPECT_TRUE(model->biometrics());
}

TEST(VaultQuickUnlock, AStaleOrUnreadableFileIsRemovedWithItsItemAndSaysDamaged)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    // Both passes share one fixture; enabling again at the top of each restores the file that the
    // pass before had removed.
    for (const bool notJson : {false, true}) {
        SCOPED_TRACE(notJson ? "not JSON" : "other salt");
        ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
        VaultQuickUnlockFile r = f.record();
        const QByteArray keyId = r.keyId;
        // Has the right length of 32 bytes but differs from the vault's salt, so the record
        // decodes and fails only the comparison.
        r.vaultSalt = QByteArray(32, '\x07');
        ASSERT_TRUE(writeFile(f.storage.biometricPath(), notJson ? QByteArray("no es JSON") : r.encode()));
        const int before = int(f.reader->calls().size());
        // The first attempt removes the file and the second finds none; both must report damage.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto opened = f.quick().unlock(f.storage, QStringLiteral("abrir tu bóveda"));
            ASSERT_FALSE(opened.ok());
            EXPECT_TRUE(opened.failure().is(VaultError::damaged));
            EXPECT_FALSE(f.storage.biometricsEnabled());
        }
        // A file that only names the item still takes it along.
        EXPECT_EQ(f.itemExists(keyId), notJson);
        EXPECT_TRUE(f.prompts.isEmpty());
        EXPECT_EQ(f.reader->calls().size(), before); // the reader was never asked
        (void)VaultKeyring::remove(keyId);
    }
}

TEST(VaultQuickUnlock, ChangedFingersRefuseBeforeTheReaderIsClaimed)
{
    Fixture f;
    START_OR_SKIP(f, fingers("left-thumb,right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    // One finger fewer and one finger more than at enabling: each changes the digest, so each is
    // refused although an enrolled finger could still match.
    for (const char* now : {"left-thumb", "left-thumb,right-index-finger,right-thumb"}) {
        SCOPED_TRACE(now);
        f.restartReader(fingers(now));
        const auto opened = f.quick().unlock(f.storage, QStringLiteral("abrir tu bóveda"));
        ASSERT_FALSE(opened.ok());
        EXPECT_FALSE(opened.failure().error.has_value());
        // The file is kept, so going back to the earlier set of fingers makes quick unlock work
        // again, as the last check shows.
        EXPECT_TRUE(f.storage.biometricsEnabled());
        EXPECT_FALSE(f.reader->calls().contains(QStringLiteral("Claim ")));
    }
    EXPECT_TRUE(f.prompts.isEmpty());
    // The same set in another order is the same set.
    f.restartReader(fingers("right-index-finger,left-thumb"));
    EXPECT_TRUE(f.quick().unlock(f.storage, QStringLiteral("abrir tu bóveda")).ok());
}

TEST(VaultQuickUnlock, ADeletedKeyringItemTurnsTheFeatureOff)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    // Removes only the keyring item. The file stays, and as the switch follows the file, the model
    // still reports it as on until the unlock is tried.
    ASSERT_TRUE(VaultKeyring::remove(f.record().keyId));
    auto model = modelOver(f);
    ASSERT_TRUE(model->biometrics());
    model->unlockWithBiometrics();
    ASSERT_TRUE(waitFor([&] { return !model->working(); }, 20000));
    EXPECT_FALSE(model->unlocked());
    EXPECT_EQ(model->message().value_or(QString()), kDamaged);
    EXPECT_FALSE(model->biometrics());
    EXPECT_FALSE(f.storage.biometricsEnabled());
}

TEST(VaultQuickUnlock, APasswordChangeRemovesTheFileAndTheItem)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    (void)createVault(f.storage);
    auto model = modelOver(f);
    model->unlock(kPassword);
    ASSERT_TRUE(waitFor([&] { return model->unlocked(); }, 20000));
    model->setBiometrics(true);
    ASSERT_TRUE(waitFor([&] { return !model->enablingBiometrics(); }, 20000));
    ASSERT_TRUE(model->biometrics());
    // Read before the password change, because afterwards the file that names the item is gone.
    const QByteArray keyId = f.record().keyId;
    ASSERT_TRUE(f.itemExists(keyId));
    bool answered = false;
    // Starts with a text so that only an answer carrying no problem can make the check below pass.
    std::optional<QString> problem = QStringLiteral("sin respuesta");
    model->changePassword(kPassword, QStringLiteral("otra contraseña maestra"), [&](const std::optional<QString>& p) {
        answered = true;
        problem = p;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }, 20000));
    EXPECT_FALSE(problem.has_value());
    EXPECT_FALSE(model->biometrics());
    EXPECT_FALSE(f.storage.biometricsEnabled());
    EXPECT_FALSE(f.itemExists(keyId));
}

TEST(VaultQuickUnlock, EnablingAgainReplacesTheFileAndTheItem)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    const QByteArray first = f.record().keyId;
    // The second call gets a new key id. It has to remove the item of the first one, as the
    // overwritten file no longer names it.
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    const QByteArray second = f.record().keyId;
    EXPECT_NE(first, second);
    EXPECT_FALSE(f.itemExists(first));
    EXPECT_TRUE(f.itemExists(second));
}

// Quick unlock set up by an earlier build, whose file was vault.touchid,
// keeps working: the file is taken, bytes unchanged, under today's name.
TEST(VaultQuickUnlock, AFileUnderTheEarlierNameIsAdoptedAndStillUnlocks)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    const QByteArray bytes = readFile(f.storage.biometricPath());
    // Moves the finished file to the earlier name, so its bytes are known to be valid and only the
    // name has changed.
    ASSERT_TRUE(QFile::rename(f.storage.biometricPath(), f.storage.earlierBiometricPath()));

    auto model = modelOver(f);
    // Asking for the switch is enough to have the file adopted; no unlock is needed first.
    EXPECT_TRUE(model->biometrics());
    EXPECT_FALSE(QFile::exists(f.storage.earlierBiometricPath()));
    EXPECT_EQ(readFile(f.storage.biometricPath()), bytes);
    model->unlockWithBiometrics();
    ASSERT_TRUE(waitFor([&] { return !model->working(); }, 20000));
    EXPECT_TRUE(model->unlocked());
    EXPECT_EQ(model->items(), sampleItems());
}

TEST(VaultQuickUnlock, DisablingRemovesTheItemAndWithoutAFileDoesNothing)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    f.storage.disableBiometrics(); // no folder, no file: nothing happens
    EXPECT_FALSE(f.storage.biometricsEnabled());
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    const QByteArray keyId = f.record().keyId;
    f.storage.disableBiometrics();
    EXPECT_FALSE(f.storage.biometricsEnabled());
    EXPECT_FALSE(f.itemExists(keyId));
    // A second call finds no file and changes nothing; the vault itself is untouched throughout.
    f.storage.disableBiometrics();
    EXPECT_TRUE(f.storage.vaultExists());
}

TEST(VaultQuickUnlock, EnablingNeedsAnEnrolledFinger)
{
    // With a device but no arguments the reader has no enrolled finger; with --no-device there is
    // no reader at all. Enabling fails in both cases without a VaultError and writes no file.
    for (const bool device : {true, false}) {
        Fixture f;
        START_OR_SKIP(f, device ? QStringList() : QStringList{QStringLiteral("--no-device")});
        const VaultSession session = createVault(f.storage);
        const auto enabled = f.quick().enable(f.storage, session);
        ASSERT_FALSE(enabled.ok());
        EXPECT_FALSE(enabled.failure().error.has_value());
        EXPECT_FALSE(f.storage.biometricsEnabled());
        QFile::remove(f.storage.vaultPath());
    }
}

TEST(VaultQuickUnlock, WithoutAPromptNoCheckIsStarted)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    // Takes the fixture's options and drops only the prompt, so bus, collection and time limit
    // stay as in the other tests.
    VaultQuickUnlock::Options o = f.quick().options();
    o.prompt = {};
    // A default prompt left installed by another test would be used in place of the missing one
    // and defeat this part.
    ASSERT_FALSE(VaultQuickUnlock::defaultPrompt());
    const auto opened = VaultQuickUnlock(o).unlock(f.storage, QStringLiteral("abrir tu bóveda"));
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.failure().error.has_value());
    EXPECT_TRUE(f.storage.biometricsEnabled());
    EXPECT_FALSE(f.reader->calls().contains(QStringLiteral("Claim ")));

    // The installed prompt stands in for a missing one.
    QStringList shown;
    // The default prompt belongs to the class and not to an object. It captures a local list by
    // reference here, so it has to be cleared again before this test returns.
    VaultQuickUnlock::setDefaultPrompt([&shown](const QString& text, std::function<void()>) -> std::function<void()> {
        shown.append(text);
        return [] {};
    });
    EXPECT_TRUE(VaultQuickUnlock(o).unlock(f.storage, QStringLiteral("ver los nombres")).ok());
    VaultQuickUnlock::setDefaultPrompt({});
    // The shown text is a fixed beginning followed by the reason passed to unlock().
    EXPECT_EQ(shown, QStringList{QStringLiteral("Toca el lector de huellas para ver los nombres")});
}

TEST(VaultQuickUnlock, AMissingVaultFileIsDamagedBeforeTheQuickUnlockFileIsRead)
{
    Fixture f;
    START_OR_SKIP(f, fingers("right-index-finger"));
    const VaultSession session = createVault(f.storage);
    ASSERT_TRUE(f.quick().enable(f.storage, session).ok());
    ASSERT_TRUE(QFile::remove(f.storage.vaultPath()));
    const auto opened = f.quick().unlock(f.storage, QStringLiteral("abrir tu bóveda"));
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.failure().is(VaultError::damaged));
    // The quick-unlock file survives, unlike in the case of a wrong salt, because the missing
    // vault ends the unlock before that file is looked at.
    EXPECT_TRUE(f.storage.biometricsEnabled());
}

TEST(VaultQuickUnlock, AvailabilityFollowsTheReaderAndTheKeyring)
{
    const struct
    {
        const char* name;
        QStringList args;
        // The two values are usable and readerWithoutFingers, in that order. Without a reader both
        // are false, so that case can be told from a reader nobody has enrolled with.
        VaultQuickUnlock::Availability expected;
    } table[] = {
        {"enrolled fingers", fingers("right-index-finger"), {true, false}},
        {"no finger", {}, {false, true}},
        {"no reader", {QStringLiteral("--no-device")}, {false, false}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Fixture f;
        START_OR_SKIP(f, row.args);
        EXPECT_EQ(f.quick().availability(), row.expected);
        EXPECT_EQ(f.quick().usable(), row.expected.usable);
        EXPECT_EQ(f.quick().readerWithoutFingers(), row.expected.readerWithoutFingers);
    }
    Fixture f; // no fingerprint service on the bus at all
    if (!f.bus.ready())
        GTEST_SKIP() << f.bus.why().toStdString();
    // With no service to answer, the result equals the default value and is not an error.
    EXPECT_EQ(f.quick().availability(), VaultQuickUnlock::Availability{});

    // The controller asks off the GUI thread and publishes the answer.
    ASSERT_TRUE(f.start(fingers("right-index-finger")));
    auto model = modelOver(f);
    // False although the reader is already running: the model does not know the answer until
    // refreshQuickUnlock() has brought it.
    EXPECT_FALSE(model->quickUnlockUsable());
    model->refreshQuickUnlock();
    ASSERT_TRUE(waitFor([&] { return model->quickUnlockUsable(); }, 20000));
    EXPECT_FALSE(model->readerWithoutFingers());
}
