// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "Sandbox.h"
#include "vault/VaultStorage.h"

namespace {

// Few iterations keep the tests quick; the bounds are what is tested.
constexpr qint64 kIterations = 1000;
// Starts with plain ASCII words, which lets the test for readable secrets search the raw file
// bytes for them.
const QString kPassword = QStringLiteral("correcto caballo batería grapa");

// Defaults to a count equal to the minimum, the lowest the store accepts. Each call gives a new
// object over the same sandbox folder, so two of them see the same files.
VaultStorage store(qint64 iterations = kIterations, qint64 minimum = kIterations)
{
    return VaultStorage(Sandbox::current().support() + QLatin1String("/vault"), iterations, minimum);
}

// Returns 0 when the file cannot be examined, so a missing file fails a comparison with 0600 or
// 0700. The mask keeps the set-id and sticky bits too, so those would also show up as a
// difference.
unsigned mode(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Every call makes new elements with new random ids. A test that compares what it reads back must
// keep one list and use it for both sides; calling this twice gives lists that differ.
QList<VaultItem> sampleItems()
{
    VaultItem login(VaultItem::Kind::login);
    login.title = QStringLiteral("Correo del trabajo");
    login.fields[0].value = QStringLiteral("ana@empresa.example");
    login.fields[1].value = QStringLiteral("Zq9!kLm#2pR7");
    VaultItem note(VaultItem::Kind::note);
    note.title = QStringLiteral("Nota");
    note.notes = QStringLiteral("texto privado de la nota");
    return {login, note};
}

// A missing or unparsable file gives an empty object, so a lookup on it yields undefined values
// and no error.
QJsonObject fileObject(const VaultStorage& s)
{
    return QJsonDocument::fromJson(readFile(s.vaultPath())).object();
}

// Writes straight to the vault's path, past VaultStorage, so no backup is made and no session
// learns of it. This is how tests put edited headers in place.
void writeObject(const VaultStorage& s, const QJsonObject& o)
{
    ASSERT_TRUE(writeFile(s.vaultPath(), QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// Reduces an unlock to its error, with no value meaning that the vault opened.
std::optional<VaultError> unlockError(const VaultStorage& s, const QString& password = kPassword)
{
    const auto r = s.unlock(password);
    if (r)
        return std::nullopt;
    // A failure without a VaultError would also come back as no value and look like a vault that
    // opened; this check reports it.
    EXPECT_TRUE(r.failure().error.has_value()) << r.failure().detail.toStdString();
    return r.failure().error;
}

// Flips the lowest bit of one decoded byte and encodes again. The result is still valid Base64 of
// the same length, so the change gets past the decoder and is met when the box is opened. The
// index counts decoded bytes and must lie within them.
QString flipByte(const QString& base64, int index)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    bytes[index] = char(bytes[index] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Pins the values the application runs with, since the other tests pass counts of their own. A
// changed file name would leave existing vaults unfound, so the names are written out in full.
TEST(VaultStorage, StandardStoreLivesInTheSupportFolder)
{
    const VaultStorage s = VaultStorage::standard();
    EXPECT_EQ(s.directory, Sandbox::current().support() + QLatin1String("/vault"));
    EXPECT_EQ(s.iterations, 2000000);
    EXPECT_EQ(s.minimumIterations, 600000);
    EXPECT_EQ(s.vaultPath(), s.directory + QLatin1String("/vault.quorvantelvault"));
    EXPECT_EQ(s.backupPath(), s.directory + QLatin1String("/vault.backup.quorvantelvault"));
    EXPECT_EQ(s.biometricPath(), s.directory + QLatin1String("/vault.quickunlock"));
}

TEST(VaultStorage, CreateThenUnlockGivesTheElementsBack)
{
    const VaultStorage s = store();
    const QList<VaultItem> items = sampleItems();
    // The list is held in a local because the comparison after unlocking includes the ids.
    const auto created = s.create(kPassword, items);
    ASSERT_TRUE(created) << created.failure().detail.toStdString();
    EXPECT_EQ(created.value().key.size(), 32u);
    EXPECT_EQ(created.value().header.version, 1);
    EXPECT_EQ(created.value().header.iterations, kIterations);

    const auto opened = s.unlock(kPassword);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, items);
    // Unlocking rebuilds from the file the same session that create() returned: same key and same
    // header.
    EXPECT_EQ(opened.value().session, created.value());
    // A first write has no earlier file to copy, so no backup appears.
    EXPECT_FALSE(QFileInfo::exists(s.backupPath()));
}

TEST(VaultStorage, FileHasTheDocumentedShape)
{
    const VaultStorage s = store();
    ASSERT_TRUE(s.create(kPassword, {}));
    const QJsonObject o = fileObject(s);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // file uses. An additional key would fail here too.
    EXPECT_EQ(o.keys(), (QStringList{"items", "iterations", "salt", "version", "wrappedKey"}));
    EXPECT_EQ(o.value("version"), QJsonValue(1));
    // JSON numbers are held as doubles, hence the cast.
    EXPECT_EQ(o.value("iterations"), QJsonValue(double(kIterations)));
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups and 44
    // characters.
    EXPECT_EQ(o.value("salt").toString().size(), 44);
    // 80 characters are 20 groups, which fit the 60 bytes of nonce (12), sealed 32-byte key and
    // tag (16).
    EXPECT_EQ(o.value("wrappedKey").toString().size(), 80);
    // An empty list is the sealed two-byte text "[]": nonce, 2 bytes, tag.
    EXPECT_EQ(QByteArray::fromBase64(o.value("items").toString().toLatin1()).size(), 12 + 2 + 16);
    EXPECT_FALSE(readFile(s.vaultPath()).contains(' ')); // compact
    const auto opened = s.unlock(kPassword);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened.value().items.isEmpty());
}

TEST(VaultStorage, CreateRefusesAnExistingVaultAndChangesNothing)
{
    const VaultStorage s = store();
    ASSERT_TRUE(s.create(kPassword, sampleItems()));
    const QByteArray before = readFile(s.vaultPath());
    // A different password and an empty list, so any overwriting would change the bytes compared
    // below.
    const auto again = s.create(QStringLiteral("otra contraseña distinta"), {});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.failure().is(VaultError::alreadyExists));
    EXPECT_EQ(readFile(s.vaultPath()), before);
    EXPECT_FALSE(QFileInfo::exists(s.backupPath()));
}

// A backup without a vault file may be the last copy of someone's elements. Creating a new vault
// must move it aside, since the next save would otherwise put its own backup in that place.
TEST(VaultStorage, CreateKeepsAnOrphanBackupUnderAnotherName)
{
    const VaultStorage s = store();
    ASSERT_TRUE(QDir().mkpath(s.directory));
    ASSERT_TRUE(writeFile(s.backupPath(), "copia de una bóveda anterior"));
    ASSERT_TRUE(s.create(kPassword, {}));
    EXPECT_FALSE(QFileInfo::exists(s.backupPath()));
    // The pattern needs a dot and a suffix after the backup's usual name, so it matches only the
    // renamed copy.
    const QStringList kept = QDir(s.directory).entryList({"vault.backup.quorvantelvault.*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(s.directory + '/' + kept[0]), QByteArray("copia de una bóveda anterior"));
}

TEST(VaultStorage, SavingUsesFreshNoncesAndKeepsTheKeyMaterial)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    const QJsonObject first = fileObject(s);
    const QList<VaultItem> items = sampleItems();
    // Saves the same elements twice in a row, so a difference between the two sealed lists can
    // only come from the nonce.
    ASSERT_TRUE(s.save(items, session.value()));
    const QJsonObject second = fileObject(s);
    ASSERT_TRUE(s.save(items, session.value()));
    const QJsonObject third = fileObject(s);
    EXPECT_NE(second.value("items"), third.value("items"));
    // These are fixed when the vault is created; a save replaces the sealed list and nothing else.
    for (const char* key : {"salt", "iterations", "wrappedKey", "version"}) {
        const QLatin1StringView name(key);
        EXPECT_EQ(first.value(name), second.value(name)) << key;
        EXPECT_EQ(second.value(name), third.value(name)) << key;
    }
    // save() also updates the session it is given: its header ends up holding the sealed list that
    // was written last.
    EXPECT_EQ(QString::fromLatin1(session.value().header.items.toBase64()), third.value("items").toString());
    const auto opened = s.unlock(kPassword);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, items);
}

TEST(VaultStorage, BackupHoldsTheFileAsItWasBeforeTheLatestWrite)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    // The sequence is v1 (empty), v2 (two elements), then empty again. After each save the backup
    // equals the version just replaced, byte for byte, so it is always one step behind.
    const QByteArray v1 = readFile(s.vaultPath());
    ASSERT_TRUE(s.save(sampleItems(), session.value()));
    EXPECT_EQ(readFile(s.backupPath()), v1);
    const QByteArray v2 = readFile(s.vaultPath());
    ASSERT_TRUE(s.save({}, session.value()));
    EXPECT_EQ(readFile(s.backupPath()), v2);
    EXPECT_EQ(mode(s.backupPath()), 0600u);
}

TEST(VaultStorage, AVaultFileDamagedSinceItOpenedNeverReplacesTheBackup)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    const QList<VaultItem> items = sampleItems();
    ASSERT_TRUE(s.save(items, session.value()));
    // The file as create() wrote it, copied when the save above replaced it.
    const QByteArray goodBackup = readFile(s.backupPath());
    // Emptied, or cut short, behind the open session's back.
    for (const QByteArray& damaged : {QByteArray(), readFile(s.vaultPath()).left(20)}) {
        // Both damaged values were built before the loop began, so the second is the first 20
        // bytes of the good file and not of the emptied one.
        ASSERT_TRUE(writeFile(s.vaultPath(), damaged));
        // The session holds the whole header, so the save can write a complete file without
        // reading the damaged one. It must notice that the file on disk is no vault and leave the
        // backup alone.
        ASSERT_TRUE(s.save(items, session.value()));
        EXPECT_EQ(readFile(s.backupPath()), goodBackup);
        const auto opened = s.unlock(kPassword);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.value().items, items);
    }
}

// Saves twice because the backup is one version behind: after a single save it would hold only the
// empty list, and searching it would prove nothing.
TEST(VaultStorage, FilesArePrivateAndHoldNoReadableSecrets)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    ASSERT_TRUE(s.save(sampleItems(), session.value()));
    ASSERT_TRUE(s.save(sampleItems(), session.value()));
    EXPECT_EQ(mode(s.directory), 0700u);
    for (const QString& path : {s.vaultPath(), s.backupPath()}) {
        EXPECT_EQ(mode(path), 0600u) << path.toStdString();
        const QByteArray bytes = readFile(path);
        // Covers the password, a field value, a user name, a title and a note. The strings are
        // plain ASCII, so a byte search would find them if they were stored as they are.
        for (const char* secret : {"correcto caballo", "Zq9!kLm#2pR7", "ana@empresa", "Correo del trabajo",
                                   "texto privado", "Usuario o correo"})
            EXPECT_FALSE(bytes.contains(secret)) << secret;
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(s.directory).entryList(QDir::Files),
              (QStringList{"vault.backup.quorvantelvault", "vault.quorvantelvault"}));
}

// Three levels are missing here. Each one the store creates gets mode 0700, the parents as well as
// the last.
TEST(VaultStorage, MissingFoldersAreMadePrivate)
{
    const QString top = Sandbox::current().root() + QLatin1String("/nuevo");
    const VaultStorage s(top + QLatin1String("/soporte/vault"), kIterations, kIterations);
    ASSERT_TRUE(s.create(kPassword, {}));
    for (const QString& folder : QStringList{top, top + QLatin1String("/soporte"), s.directory})
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
}

TEST(VaultStorage, ExistingFolderIsMadePrivate)
{
    const VaultStorage s = store();
    ASSERT_TRUE(QDir().mkpath(s.directory));
    // Sets the mode explicitly so that the starting point does not depend on the umask of the
    // process running the test.
    ASSERT_EQ(::chmod(QFile::encodeName(s.directory).constData(), 0755), 0);
    ASSERT_TRUE(s.create(kPassword, {}));
    EXPECT_EQ(mode(s.directory), 0700u);
}

TEST(VaultStorage, PasswordMustMatchExactlyUpToNormalisation)
{
    const VaultStorage s = store();
    // Uses the single code points for ñ and ó; the other spelling below uses the base letter
    // followed by a combining mark.
    const QString composed = QStringLiteral("contrase\u00F1a cami\u00F3n");
    const QList<VaultItem> items = sampleItems();
    ASSERT_TRUE(s.create(composed, items));
    EXPECT_EQ(unlockError(s, composed + QLatin1Char('x')), VaultError::wrongPassword);
    EXPECT_EQ(unlockError(s, QString()), VaultError::wrongPassword);
    const QString decomposed = QStringLiteral("contrasen\u0303a camio\u0301n");
    // QString compares code units, so the two spellings are different strings, and the unlock
    // below can succeed only if passwords are normalised before derivation.
    ASSERT_NE(decomposed, composed);
    const auto opened = s.unlock(decomposed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, items);
}

TEST(VaultStorage, EmptyPasswordIsAPasswordLikeAnyOther)
{
    const VaultStorage s = store();
    ASSERT_TRUE(s.create(QString(), {}));
    EXPECT_TRUE(s.unlock(QString()));
    // A single blank is not the same as no password, so blanks are not trimmed away.
    EXPECT_EQ(unlockError(s, QStringLiteral(" ")), VaultError::wrongPassword);
}

TEST(VaultStorage, MissingOrBrokenFilesAreDamaged)
{
    const VaultStorage s = store();
    // Nothing has been created yet, so this is the case of a missing file.
    EXPECT_EQ(unlockError(s), VaultError::damaged);
    ASSERT_TRUE(writeFile(s.vaultPath(), ""));
    EXPECT_EQ(unlockError(s), VaultError::damaged);
    ASSERT_TRUE(writeFile(s.vaultPath(), "no es json"));
    EXPECT_EQ(unlockError(s), VaultError::damaged);
    // Valid JSON, but an array and not an object.
    ASSERT_TRUE(writeFile(s.vaultPath(), "[]"));
    EXPECT_EQ(unlockError(s), VaultError::damaged);
    // Reading never rewrites or removes the file.
    EXPECT_EQ(readFile(s.vaultPath()), QByteArray("[]"));
}

TEST(VaultStorage, HeaderBoundsAndVersion)
{
    // The minimum lies below the count used to create the vault, which leaves room for the rows
    // with 599 and 600 iterations.
    const VaultStorage s = store(kIterations, 600);
    ASSERT_TRUE(s.create(kPassword, {}));
    const QJsonObject good = fileObject(s);
    // One byte too short and, below, one byte too long; both are valid Base64, so only the length
    // check can reject them.
    const QString salt31 = QString::fromLatin1(QByteArray(31, 'a').toBase64());
    const QString salt33 = QString::fromLatin1(QByteArray(33, 'a').toBase64());

    struct Row
    {
        const char* name;
        // Edits a fresh copy of the good header; some of these lambdas refer to the two salts
        // above, which outlive the table.
        std::function<void(QJsonObject&)> change;
        std::optional<VaultError> expected; // none: opens
    };
    // Versions below 1 open like version 1, a higher one is reported as newer, and a fraction or a
    // text is damage. The salt's 44 characters end in a single padding sign, so chopping one
    // character removes just the padding and leaves the data whole. An unknown key is ignored,
    // while a missing one is damage.
    const QList<Row> table = {
        {"version 2 with a bad salt",
         [&](QJsonObject& o) {
             // Salt and count are invalid as well, so the expected answer shows that the version
             // is judged first. A newer format may have other rules for the rest.
             o["version"] = 2;
             o["salt"] = salt31;
             o["iterations"] = 1;
         },
         VaultError::newerVersion},
        {"version 0", [](QJsonObject& o) { o["version"] = 0; }, std::nullopt},
        {"version -1", [](QJsonObject& o) { o["version"] = -1; }, std::nullopt},
        {"version 1.5", [](QJsonObject& o) { o["version"] = 1.5; }, VaultError::damaged},
        {"version as text", [](QJsonObject& o) { o["version"] = "1"; }, VaultError::damaged},
        {"salt of 31 bytes", [&](QJsonObject& o) { o["salt"] = salt31; }, VaultError::damaged},
        {"salt of 33 bytes", [&](QJsonObject& o) { o["salt"] = salt33; }, VaultError::damaged},
        {"salt not Base64", [](QJsonObject& o) { o["salt"] = "%%%%"; }, VaultError::damaged},
        {"salt without padding", [](QJsonObject& o) { o["salt"] = o["salt"].toString().chopped(1); },
         VaultError::damaged},
        {"wrapped key not Base64", [](QJsonObject& o) { o["wrappedKey"] = "@@"; }, VaultError::damaged},
        {"items not Base64", [](QJsonObject& o) { o["items"] = "~"; }, VaultError::damaged},
        {"iterations above the maximum", [](QJsonObject& o) { o["iterations"] = 10000001; }, VaultError::damaged},
        {"iterations below the minimum", [](QJsonObject& o) { o["iterations"] = 599; }, VaultError::damaged},
        {"iterations fractional", [](QJsonObject& o) { o["iterations"] = 1000.5; }, VaultError::damaged},
        // Within the bounds a changed count changes the derived key and the
        // authenticated data: it reads as a wrong password.
        {"iterations at the minimum", [](QJsonObject& o) { o["iterations"] = 600; }, VaultError::wrongPassword},
        {"missing items", [](QJsonObject& o) { o.remove("items"); }, VaultError::damaged},
        {"missing version", [](QJsonObject& o) { o.remove("version"); }, VaultError::damaged},
        {"unknown key", [](QJsonObject& o) { o["comment"] = "hola"; }, std::nullopt},
    };
    // Starts again from the good header for each row, so no edit carries over into the next.
    for (const Row& row : table) {
        QJsonObject o = good;
        row.change(o);
        writeObject(s, o);
        EXPECT_EQ(unlockError(s), row.expected) << row.name;
    }
}

TEST(VaultStorage, MaximumIterationCountIsAccepted)
{
    // 10,000,000 iterations is in bounds; the check happens before any
    // derivation, so a count just above fails at once.
    const VaultStorage s = store(kIterations, 1);
    // Created with the low count; only the number in the header is raised afterwards.
    ASSERT_TRUE(s.create(kPassword, {}));
    QJsonObject o = fileObject(s);
    o["iterations"] = 10000001;
    writeObject(s, o);
    // load() reads and checks the header without deriving a key, so the test never spends ten
    // million rounds.
    const auto file = s.load();
    ASSERT_FALSE(file);
    EXPECT_TRUE(file.failure().is(VaultError::damaged));
    // Exactly the maximum is accepted and one more is refused, so the upper bound is inclusive.
    o["iterations"] = 10000000;
    writeObject(s, o);
    const auto accepted = s.load();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted.value().iterations, 10000000);
}

TEST(VaultStorage, TamperingShowsAsWrongPasswordOrDamage)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, sampleItems());
    ASSERT_TRUE(session);
    const QJsonObject good = fileObject(s);
    // Has the required 32 bytes, so it passes the header check and fails only when the key derived
    // from it does not open the key box.
    const QString otherSalt = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());
    // In the 60-byte key box, bytes 0 to 11 are the nonce, 12 to 43 the sealed key and 44 to 59
    // the tag, so 0, 20 and 59 hit one part each. Any of them reads as a wrong password, because a
    // key box that does not open looks the same either way. Once it opens, the password is known
    // to be right, and a list that fails is damage. Its cut version has 27 bytes, one fewer than
    // nonce and tag need.
    const struct
    {
        const char* name;
        std::function<void(QJsonObject&)> change;
        VaultError expected;
    } table[] = {
        {"sealed key byte", [](QJsonObject& o) { o["wrappedKey"] = flipByte(o["wrappedKey"].toString(), 20); },
         VaultError::wrongPassword},
        {"sealed key tag", [](QJsonObject& o) { o["wrappedKey"] = flipByte(o["wrappedKey"].toString(), 59); },
         VaultError::wrongPassword},
        {"sealed key nonce", [](QJsonObject& o) { o["wrappedKey"] = flipByte(o["wrappedKey"].toString(), 0); },
         VaultError::wrongPassword},
        {"sealed key cut short",
         [](QJsonObject& o) { o["wrappedKey"] = QString::fromLatin1(QByteArray(20, 'k').toBase64()); },
         VaultError::wrongPassword},
        {"other salt", [&](QJsonObject& o) { o["salt"] = otherSalt; }, VaultError::wrongPassword},
        {"element list byte", [](QJsonObject& o) { o["items"] = flipByte(o["items"].toString(), 14); },
         VaultError::damaged},
        {"element list tag",
         [](QJsonObject& o) {
             // The tag closes the box, so the last decoded byte belongs to it. The position is
             // worked out because the length depends on the elements.
             const int last = int(QByteArray::fromBase64(o["items"].toString().toLatin1()).size()) - 1;
             o["items"] = flipByte(o["items"].toString(), last);
         },
         VaultError::damaged},
        {"element list cut short",
         [](QJsonObject& o) { o["items"] = QString::fromLatin1(QByteArray(27, 'x').toBase64()); }, VaultError::damaged},
        // The vault key sealed as the element list (roles are bound): the
        // key box does not open as "items".
        {"key box as element list", [](QJsonObject& o) { o["items"] = o["wrappedKey"]; }, VaultError::damaged},
    };
    for (const auto& row : table) {
        QJsonObject o = good;
        row.change(o);
        writeObject(s, o);
        EXPECT_EQ(unlockError(s), row.expected) << row.name;
    }
    // With the good header back in place the vault opens, so each failure above came from its own
    // edit.
    writeObject(s, good);
    EXPECT_TRUE(s.unlock(kPassword));
}

// Both vaults have the same password, but each has its own salt and vault key. The second key box
// opens as usual and the foreign list does not, hence damage and not a wrong password.
TEST(VaultStorage, ElementListOfAnotherVaultDoesNotOpen)
{
    const VaultStorage a = store();
    ASSERT_TRUE(a.create(kPassword, sampleItems()));
    const QJsonObject first = fileObject(a);
    // create() refuses to run while a vault file exists, so the first one has to go.
    QFile::remove(a.vaultPath());
    ASSERT_TRUE(a.create(kPassword, {}));
    QJsonObject second = fileObject(a);
    second["items"] = first["items"];
    writeObject(a, second);
    EXPECT_EQ(unlockError(a), VaultError::damaged);
}

TEST(VaultStorage, RekeyChangesThePasswordAndRemovesOldCopies)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    ASSERT_TRUE(s.save(sampleItems(), session.value()));
    ASSERT_TRUE(QFileInfo::exists(s.backupPath()));
    // The switch looks only at whether the file exists, so this content is enough to turn it on.
    ASSERT_TRUE(writeFile(s.biometricPath(), "{}"));
    ASSERT_TRUE(s.biometricsEnabled());
    const QJsonObject before = fileObject(s);

    const QString fresh = QStringLiteral("una contraseña nueva y larga");
    const QList<VaultItem> items = sampleItems();
    // Takes neither the old password nor a session: the caller supplies the elements, and a
    // complete new vault is written from them.
    const auto rekeyed = s.rekey(fresh, items);
    ASSERT_TRUE(rekeyed);
    const QJsonObject after = fileObject(s);
    EXPECT_NE(before.value("salt"), after.value("salt"));
    EXPECT_NE(before.value("wrappedKey"), after.value("wrappedKey"));
    // The vault key itself is new; the old one is not merely sealed again under the new password.
    EXPECT_FALSE(rekeyed.value().key == session.value().key);
    // The backup still opened with the old password, and the quick-unlock file belonged to the old
    // salt, so neither may outlive the change.
    EXPECT_FALSE(QFileInfo::exists(s.backupPath()));
    EXPECT_FALSE(s.biometricsEnabled());
    EXPECT_EQ(unlockError(s, kPassword), VaultError::wrongPassword);
    const auto opened = s.unlock(fresh);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, items);
}

TEST(VaultStorage, RekeyGivesTheStoresIterationCount)
{
    const VaultStorage low = store(1000, 1000);
    ASSERT_TRUE(low.create(kPassword, {}));
    // Same folder, higher count for new key material, and a minimum that still lets the older
    // vault in.
    const VaultStorage higher = store(1200, 1000);
    ASSERT_TRUE(higher.unlock(kPassword));
    EXPECT_EQ(fileObject(higher).value("iterations"), QJsonValue(1000)); // kept until re-keyed
    // Re-keying derives from scratch even with an unchanged password, and that is when the count
    // goes from 1000 to 1200.
    ASSERT_TRUE(higher.rekey(kPassword, {}));
    EXPECT_EQ(fileObject(higher).value("iterations"), QJsonValue(1200));
    EXPECT_TRUE(higher.unlock(kPassword));
}

TEST(VaultStorage, AFailedWriteKeepsTheFileAndReportsCannotWrite)
{
    const VaultStorage s = store();
    auto session = s.create(kPassword, {});
    ASSERT_TRUE(session);
    const QByteArray before = readFile(s.vaultPath());
    // A folder in the backup's place: the copy cannot replace it (this
    // stops root too, unlike permissions).
    ASSERT_TRUE(QDir().mkpath(s.backupPath() + QLatin1String("/sub")));
    const QList<VaultItem> items = sampleItems();
    const auto saved = s.save(items, session.value());
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.failure().is(VaultError::cannotWrite));
    // The backup is written before the vault file, so a failure there ends the save with the vault
    // still as it was.
    EXPECT_EQ(readFile(s.vaultPath()), before);
    // The session already holds the new sealed list; a later save writes it.
    ASSERT_TRUE(QDir(s.backupPath()).removeRecursively());
    // The session stays usable after the failed save, so the caller can try again without
    // unlocking anew.
    ASSERT_TRUE(s.save(items, session.value()));
    const auto opened = s.unlock(kPassword);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, items);
}

TEST(VaultStorage, AFolderThatCannotBeMadeReportsCannotWrite)
{
    // A plain file stands where a parent folder is needed, so the store's folder cannot be
    // created. Like the folder in the test above, this works whatever user runs it.
    ASSERT_TRUE(writeFile(Sandbox::current().root() + QLatin1String("/blocker"), "a file, not a folder"));
    const VaultStorage s(Sandbox::current().root() + QLatin1String("/blocker/vault"), kIterations, kIterations);
    const auto created = s.create(kPassword, {});
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.failure().is(VaultError::cannotWrite));
}

TEST(VaultStorage, BiometricFileSwitch)
{
    const VaultStorage s = store();
    EXPECT_FALSE(s.biometricsEnabled());
    // Not even the folder exists at this point.
    s.disableBiometrics(); // nothing to remove: no failure
    ASSERT_TRUE(QDir().mkpath(s.directory));
    // The content is no valid record; presence alone decides the switch.
    ASSERT_TRUE(writeFile(s.biometricPath(), "x"));
    EXPECT_TRUE(s.biometricsEnabled());
    s.disableBiometrics();
    EXPECT_FALSE(s.biometricsEnabled());
}

// The quick-unlock file of an earlier build (vault.touchid) is taken under
// today's name as it is; where both names exist, today's holds.
TEST(VaultStorage, TheEarlierQuickUnlockFileIsAdopted)
{
    const VaultStorage s = store();
    ASSERT_TRUE(QDir().mkpath(s.directory));
    EXPECT_EQ(s.earlierBiometricPath(), s.directory + QLatin1String("/vault.touchid"));
    ASSERT_TRUE(writeFile(s.earlierBiometricPath(), "antes"));
    // The question itself carries out the move: afterwards the earlier name is gone and today's
    // holds the same bytes.
    EXPECT_TRUE(s.biometricsEnabled());
    EXPECT_FALSE(QFile::exists(s.earlierBiometricPath()));
    EXPECT_EQ(readFile(s.biometricPath()), QByteArray("antes"));

    // Now both names exist. The earlier file is dropped and its content must not replace today's.
    ASSERT_TRUE(writeFile(s.earlierBiometricPath(), "otra"));
    EXPECT_TRUE(s.biometricsEnabled());
    EXPECT_FALSE(QFile::exists(s.earlierBiometricPath()));
    EXPECT_EQ(readFile(s.biometricPath()), QByteArray("antes"));

    ASSERT_TRUE(writeFile(s.earlierBiometricPath(), "antes"));
    // Turning the feature off removes both names. If the earlier file stayed, the next question
    // would adopt it and switch the feature on again.
    s.disableBiometrics();
    EXPECT_FALSE(QFile::exists(s.earlierBiometricPath()));
    EXPECT_FALSE(s.biometricsEnabled());
}

TEST(VaultStorage, TwoStoresOnOneFolderSeeEachOthersWrites)
{
    const VaultStorage writer = store();
    const VaultStorage reader = store();
    auto session = writer.create(kPassword, {});
    ASSERT_TRUE(session);
    ASSERT_TRUE(writer.save(sampleItems(), session.value()));
    // The reader existed before anything was written and still sees the saved list, because a
    // store reads the file on each unlock and keeps no copy of it.
    const auto opened = reader.unlock(kPassword);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items.size(), 2);
}

TEST(VaultStorage, OpensAVaultFileWrittenByAnotherImplementation)
{
    // tests/data/vault/make-fixture.py wrote this file from the documented
    // format with another cryptography library.
    const VaultStorage s = store(kIterations, kIterations);
    ASSERT_TRUE(QDir().mkpath(s.directory));
    // QV_TEST_DATA is a string literal set by the build, joined to the path when this is compiled.
    ASSERT_TRUE(writeFile(s.vaultPath(), readFile(QStringLiteral(QV_TEST_DATA "/vault/fixture.quorvantelvault"))));
    // A trailing blank makes it another password, so it is not trimmed.
    EXPECT_EQ(unlockError(s, QStringLiteral("contraseña de prueba ")), VaultError::wrongPassword);
    // Typed here with a combining tilde and further down with the single ñ; both have to open the
    // file, so normalisation must agree with the one used when it was written.
    const auto opened = s.unlock(QStringLiteral("contrasen\u0303a de prueba"));
    ASSERT_TRUE(opened) << opened.failure().detail.toStdString();
    const QList<VaultItem>& items = opened.value().items;
    ASSERT_EQ(items.size(), 2);
    const VaultItem& login = items[0];
    EXPECT_EQ(login.id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(login.kind, VaultItem::Kind::login);
    EXPECT_EQ(login.title, QStringLiteral("Banco \u00D1"));
    EXPECT_EQ(login.notes, QStringLiteral("línea 1\nlínea 2"));
    // The sum is 1765307200123 milliseconds; the final 123 shows that fractions of a second
    // survive reading.
    EXPECT_EQ(login.updated, QDateTime::fromMSecsSinceEpoch(978307200000LL + 787000000123LL, Qt::UTC));
    // This field has three states, and the file covers two of them: set to true here, and absent
    // in the note, which must read as no value and not as false.
    EXPECT_EQ(login.agentAccess, std::optional<bool>(true));
    ASSERT_EQ(login.fields.size(), 2);
    EXPECT_EQ(login.fields[1].label, QStringLiteral("Contraseña"));
    EXPECT_EQ(login.fields[1].value, QStringLiteral("s3cr3t\u00E9"));
    EXPECT_TRUE(login.fields[1].secret);
    EXPECT_EQ(items[1].kind, VaultItem::Kind::note);
    EXPECT_FALSE(items[1].agentAccess.has_value());

    // Saving it again keeps salt, count and sealed key: the same password opens it.
    VaultSession session = opened.value().session;
    const QJsonObject before = fileObject(s);
    // save() writes the new sealed list into the session's header, which is why it works on a copy
    // that can be changed and not on the opened result.
    ASSERT_TRUE(s.save(items, session));
    EXPECT_EQ(fileObject(s).value("wrappedKey"), before.value("wrappedKey"));
    const auto again = s.unlock(QStringLiteral("contraseña de prueba"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().items, items);
}
