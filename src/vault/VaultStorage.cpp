// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultStorage.h"

#include <cerrno>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/FileIO.h"
#include "base/SetAside.h"
#include "catalogue/Paths.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultQuickUnlock.h"

namespace {

// The fixed 16-byte start of every seal's authenticated data.
constexpr char kContextPrefix[] = "QuorvantelVault/";
static_assert(sizeof kContextPrefix - 1 == 16);

constexpr std::size_t kSaltSize = 32;
const QLatin1String kKeyLabel("key");
const QLatin1String kItemsLabel("items");

// Creates `dir` and every missing folder above it with mode 0700, then
// gives `dir` itself 0700 (it may exist with a wider mode).
bool makePrivateFolder(const QString& dir)
{
    QStringList missing;
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& folder : std::as_const(missing))
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    return QFileInfo(dir).isDir() && ::chmod(QFile::encodeName(dir).constData(), 0700) == 0;
}

} // namespace

VaultStorage::VaultStorage(QString dir, qint64 iters, qint64 minimum)
    : directory(std::move(dir)), iterations(iters), minimumIterations(minimum)
{
}

VaultStorage VaultStorage::standard()
{
    return VaultStorage(Paths::support() + QLatin1String("/vault"), 2000000, 600000);
}

QString VaultStorage::vaultPath() const
{
    return directory + QLatin1String("/vault.quorvantelvault");
}

QString VaultStorage::backupPath() const
{
    return directory + QLatin1String("/vault.backup.quorvantelvault");
}

QString VaultStorage::biometricPath() const
{
    return directory + QLatin1String("/vault.quickunlock");
}

QString VaultStorage::earlierBiometricPath() const
{
    return directory + QLatin1String("/vault.touchid");
}

bool VaultStorage::vaultExists() const
{
    return QFileInfo(vaultPath()).exists();
}

std::optional<SecretBytes> VaultStorage::derive(const QString& password, QByteArrayView salt, qint64 count)
{
    if (count < 1 || count > maximumIterations)
        return std::nullopt;
    QString nfc = password.normalized(QString::NormalizationForm_C);
    QByteArray utf8 = nfc.toUtf8();
    auto key = VaultCrypto::pbkdf2Sha256(utf8, salt, unsigned(count), VaultCrypto::keySize);
    // The password's working copies go back to the allocator wiped.
    if (!utf8.isEmpty())
        wipeMemory(utf8.data(), std::size_t(utf8.size()));
    if (!nfc.isEmpty())
        wipeMemory(nfc.data(), std::size_t(nfc.size()) * sizeof(QChar));
    return key;
}

QByteArray VaultStorage::context(QLatin1String label, qint64 count, QByteArrayView salt)
{
    QByteArray out(kContextPrefix);
    out += "1/";
    out += QByteArrayView(label.data(), label.size());
    out += '/';
    out += QByteArray::number(count);
    out += '/';
    out += salt;
    return out;
}

std::optional<SecretBytes> VaultStorage::randomBytes(std::size_t count)
{
    return VaultCrypto::randomBytes(count);
}

Result<void, VaultFailure> VaultStorage::writePrivately(const QByteArray& data, const QString& path)
{
    FileIO::SaveOptions options;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    options.makeParents = false;
    const Result<void> r = FileIO::saveAtomically(path, data, options);
    if (!r.ok())
        return VaultFailure{VaultError::cannotWrite, r.error()};
    return {};
}

Result<VaultSession, VaultFailure> VaultStorage::create(const QString& password, const QList<VaultItem>& list) const
{
    if (vaultExists())
        return VaultError::alreadyExists;
    // A backup copy without a vault file belongs to an earlier vault (its
    // file was moved or lost); it may be the user's only copy of that data,
    // so it is kept under another name instead of being removed by rekey().
    if (QFileInfo(backupPath()).isFile())
        (void)SetAside::move(backupPath());
    return rekey(password, list);
}

Result<VaultSession, VaultFailure> VaultStorage::rekey(const QString& password, const QList<VaultItem>& list) const
{
    auto salt = randomBytes(kSaltSize);
    auto vaultKey = randomBytes(VaultCrypto::keySize);
    if (!salt || !vaultKey)
        return VaultError::cannotWrite;
    const QByteArray saltBytes = salt->view().toByteArray(); // the salt is no secret
    const auto passwordKey = derive(password, saltBytes, iterations);
    if (!passwordKey)
        return VaultError::cannotWrite;
    auto wrapped = VaultCrypto::seal(*passwordKey, vaultKey->view(), context(kKeyLabel, iterations, saltBytes));
    if (!wrapped)
        return wrapped.failure();

    VaultSession session;
    session.key = std::move(*vaultKey);
    session.header.version = 1;
    session.header.salt = saltBytes;
    session.header.iterations = iterations;
    session.header.wrappedKey = std::move(wrapped).value();
    if (auto saved = save(list, session); !saved)
        return saved.failure();

    QFile::remove(backupPath());
    disableBiometrics();
    return session;
}

Result<void, VaultFailure> VaultStorage::save(const QList<VaultItem>& list, VaultSession& session) const
{
    const SecretBytes plain = VaultItems::encode(list);
    auto sealed = VaultCrypto::seal(session.key, plain.view(),
                                    context(kItemsLabel, session.header.iterations, session.header.salt));
    if (!sealed)
        return sealed.failure();
    session.header.items = std::move(sealed).value();

    if (!makePrivateFolder(directory))
        return VaultFailure{VaultError::cannotWrite, QStringLiteral("vault folder")};
    if (vaultExists()) {
        const Result<QByteArray> current = FileIO::readAll(vaultPath());
        if (!current.ok())
            return VaultFailure{VaultError::cannotWrite, current.error()};
        // A vault file damaged since it was opened (emptied by an earlier
        // failure outside this program, say) would replace the one good
        // copy left; the backup is kept as it is then.
        if (VaultFile::decode(current.value())) {
            if (auto copied = writePrivately(current.value(), backupPath()); !copied)
                return copied;
        }
    }
    return writePrivately(session.header.encode(), vaultPath());
}

Result<VaultFile, VaultFailure> VaultStorage::load() const
{
    const Result<QByteArray> bytes = FileIO::readAll(vaultPath());
    if (!bytes.ok())
        return VaultError::damaged;
    auto file = VaultFile::decode(bytes.value());
    if (!file)
        return VaultError::damaged;
    if (file->version > 1)
        return VaultError::newerVersion;
    if (file->salt.size() != qsizetype(kSaltSize))
        return VaultError::damaged;
    if (file->iterations > maximumIterations || file->iterations < minimumIterations)
        return VaultError::damaged;
    return std::move(*file);
}

Result<QList<VaultItem>, VaultFailure> VaultStorage::items(const VaultFile& file, const SecretBytes& key)
{
    const auto plain = VaultCrypto::open(key, file.items, context(kItemsLabel, file.iterations, file.salt));
    if (!plain)
        return VaultError::damaged;
    auto list = VaultItems::decode(plain.value().view());
    if (!list)
        return VaultError::damaged;
    return std::move(*list);
}

Result<OpenedVault, VaultFailure> VaultStorage::unlock(const QString& password) const
{
    auto file = load();
    if (!file)
        return file.failure();
    const VaultFile& header = file.value();
    const auto passwordKey = derive(password, header.salt, header.iterations);
    if (!passwordKey)
        return VaultError::wrongPassword;
    auto vaultKey =
        VaultCrypto::open(*passwordKey, header.wrappedKey, context(kKeyLabel, header.iterations, header.salt));
    if (!vaultKey)
        return VaultError::wrongPassword;
    if (vaultKey.value().size() != VaultCrypto::keySize)
        return VaultError::damaged;
    auto list = items(header, vaultKey.value());
    if (!list)
        return list.failure();
    OpenedVault opened;
    opened.session.key = std::move(vaultKey).value();
    opened.session.header = std::move(file).value();
    opened.items = std::move(list).value();
    return opened;
}

bool VaultStorage::biometricsEnabled() const
{
    adoptEarlierBiometricFile();
    return QFileInfo::exists(biometricPath());
}

void VaultStorage::adoptEarlierBiometricFile() const
{
    const QString earlier = earlierBiometricPath();
    if (!QFileInfo(earlier).isFile())
        return;
    // QFile::rename never replaces an existing file: a second store doing
    // the same at the same time finds the earlier file gone.
    if (!QFileInfo::exists(biometricPath()) && QFile::rename(earlier, biometricPath()))
        return;
    if (!QFileInfo::exists(biometricPath()))
        return;
    const Result<QByteArray> old = FileIO::readAll(earlier);
    const Result<QByteArray> current = FileIO::readAll(biometricPath());
    const auto oldId = old.ok() ? VaultQuickUnlockFile::keyIdOf(old.value()) : std::nullopt;
    const auto currentId = current.ok() ? VaultQuickUnlockFile::keyIdOf(current.value()) : std::nullopt;
    if (oldId != currentId)
        VaultQuickUnlock::forgetItem(earlier);
    QFile::remove(earlier);
}

void VaultStorage::disableBiometrics() const
{
    adoptEarlierBiometricFile();
    if (!QFileInfo::exists(biometricPath()))
        return;
    // The keyring item first: a file without its item is harmless, an item
    // without a file would stay behind for good.
    VaultQuickUnlock::forgetItem(biometricPath());
    QFile::remove(biometricPath());
}

void VaultStorage::removeStaleTemporaries() const
{
    (void)FileIO::removeStaleTemporaries(
        directory, {QFileInfo(vaultPath()).fileName(), QFileInfo(backupPath()).fileName(),
                    QFileInfo(biometricPath()).fileName(), QFileInfo(earlierBiometricPath()).fileName()});
}
