// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultQuickUnlock.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFingerprintReader.h"

namespace {

constexpr qsizetype kSaltSize = 32;
constexpr qsizetype kKeyIdSize = 16;
constexpr qsizetype kDigestSize = 32;
constexpr qsizetype kWrappedSize = qsizetype(VaultCrypto::keySize + VaultCrypto::boxOverhead);
constexpr std::size_t kSecretSize = 32;
// The HKDF info input: fixed, the same for writing and reading.
constexpr char kLabel[] = "QvHuell";
static_assert(sizeof kLabel - 1 == 7);

const QString kSalt = QStringLiteral("vaultSalt");
const QString kKeyId = QStringLiteral("keyId");
const QString kFingers = QStringLiteral("fingers");
const QString kWrapped = QStringLiteral("wrappedKey");

// A standard padded Base64 string of exactly `size` bytes; none otherwise.
std::optional<QByteArray> base64Field(const QJsonObject& o, const QString& key, qsizetype size)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    const QByteArray text = v.toString().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != text)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QJsonObject> objectOf(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<SecretBytes> wrappingKey(const SecretBytes& secret, const QByteArray& salt)
{
    return VaultCrypto::hkdfSha256(secret, salt, QByteArrayView(kLabel, sizeof kLabel - 1), VaultCrypto::keySize);
}

std::mutex& promptMutex()
{
    static std::mutex m;
    return m;
}

VaultQuickUnlock::Prompt& installedPrompt()
{
    static VaultQuickUnlock::Prompt p;
    return p;
}

} // namespace

QByteArray VaultQuickUnlockFile::encode() const
{
    QJsonObject o;
    o.insert(kSalt, QString::fromLatin1(vaultSalt.toBase64()));
    o.insert(kKeyId, QString::fromLatin1(keyId.toBase64()));
    o.insert(kFingers, QString::fromLatin1(fingers.toBase64()));
    o.insert(kWrapped, QString::fromLatin1(wrappedKey.toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<VaultQuickUnlockFile> VaultQuickUnlockFile::decode(const QByteArray& json)
{
    const auto o = objectOf(json);
    if (!o)
        return std::nullopt;
    auto salt = base64Field(*o, kSalt, kSaltSize);
    auto id = base64Field(*o, kKeyId, kKeyIdSize);
    auto fingers = base64Field(*o, kFingers, kDigestSize);
    auto wrapped = base64Field(*o, kWrapped, kWrappedSize);
    if (!salt || !id || !fingers || !wrapped)
        return std::nullopt;
    return VaultQuickUnlockFile{std::move(*salt), std::move(*id), std::move(*fingers), std::move(*wrapped)};
}

std::optional<QByteArray> VaultQuickUnlockFile::keyIdOf(const QByteArray& json)
{
    const auto o = objectOf(json);
    if (!o)
        return std::nullopt;
    return base64Field(*o, kKeyId, kKeyIdSize);
}

QByteArray VaultQuickUnlockFile::fingersDigest(QStringList names)
{
    names.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : std::as_const(names)) {
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result();
}

VaultQuickUnlock::VaultQuickUnlock() : VaultQuickUnlock(Options{}) {}

VaultQuickUnlock::VaultQuickUnlock(Options options) : m_options(std::move(options)) {}

VaultQuickUnlock::Availability VaultQuickUnlock::availability() const
{
    VaultFingerprintReader reader(m_options.fingerprintBus);
    const auto fingers = reader.enrolledFingers();
    Availability a;
    a.readerWithoutFingers = fingers && fingers->isEmpty();
    a.usable = fingers && !fingers->isEmpty() && VaultKeyring::answers();
    return a;
}

bool VaultQuickUnlock::usable() const
{
    return availability().usable;
}

bool VaultQuickUnlock::readerWithoutFingers() const
{
    return availability().readerWithoutFingers;
}

Result<void, VaultFailure> VaultQuickUnlock::enable(const VaultStorage& storage, const VaultSession& session) const
{
    VaultFingerprintReader reader(m_options.fingerprintBus);
    const auto fingers = reader.enrolledFingers();
    if (!fingers)
        return VaultFailure::platform(QStringLiteral("no fingerprint reader"));
    if (fingers->isEmpty())
        return VaultFailure::platform(QStringLiteral("no enrolled finger"));

    const auto secret = VaultCrypto::randomBytes(kSecretSize);
    const auto id = VaultCrypto::randomBytes(std::size_t(kKeyIdSize));
    if (!secret || !id)
        return VaultError::cannotWrite;
    const auto key = wrappingKey(*secret, session.header.salt);
    if (!key)
        return VaultError::cannotWrite;
    auto sealed = VaultCrypto::seal(*key, session.key.view(), {});
    if (!sealed)
        return sealed.failure();

    VaultQuickUnlockFile record;
    record.vaultSalt = session.header.salt;
    record.keyId = id->view().toByteArray(); // names the item, no secret
    record.fingers = VaultQuickUnlockFile::fingersDigest(*fingers);
    record.wrappedKey = std::move(sealed).value();

    if (auto stored = VaultKeyring::store(m_options.collection, record.keyId, *secret); !stored)
        return stored;
    std::optional<QByteArray> earlier;
    storage.adoptEarlierBiometricFile();
    if (const Result<QByteArray> old = FileIO::readAll(storage.biometricPath()); old.ok())
        earlier = VaultQuickUnlockFile::keyIdOf(old.value());
    if (auto written = VaultStorage::writePrivately(record.encode(), storage.biometricPath()); !written) {
        (void)VaultKeyring::remove(record.keyId);
        return written;
    }
    if (earlier && *earlier != record.keyId)
        (void)VaultKeyring::remove(*earlier);
    return {};
}

Result<OpenedVault, VaultFailure> VaultQuickUnlock::unlock(const VaultStorage& storage, const QString& reason,
                                                           const std::function<bool()>& abandoned) const
{
    auto file = storage.load();
    if (!file)
        return file.failure();
    const VaultFile& header = file.value();

    storage.adoptEarlierBiometricFile();
    const Result<QByteArray> bytes = FileIO::readAll(storage.biometricPath());
    const auto record = bytes.ok() ? VaultQuickUnlockFile::decode(bytes.value()) : std::nullopt;
    if (!record || record->vaultSalt != header.salt) {
        storage.disableBiometrics();
        return VaultError::damaged;
    }

    // The finger first: nothing of the keyring is read unless it matched.
    {
        VaultFingerprintReader reader(m_options.fingerprintBus);
        const auto fingers = reader.enrolledFingers();
        if (!fingers || fingers->isEmpty())
            return VaultFailure::platform(QStringLiteral("no fingerprint reader or no enrolled finger"));
        if (VaultQuickUnlockFile::fingersDigest(*fingers) != record->fingers)
            return VaultFailure::platform(QStringLiteral("the enrolled fingers changed"));

        // The user must see what a touch would open: without a prompt to
        // show the reason, no check is started.
        const Prompt prompt = m_options.prompt ? m_options.prompt : defaultPrompt();
        if (!prompt)
            return VaultFailure::platform(QStringLiteral("no fingerprint prompt installed"));
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> close;
        const auto outcome = reader.verify(
            m_options.verifyTimeoutMs, [&] { return cancelled->load() || (abandoned && abandoned()); },
            [&] {
                close =
                    prompt(tr_("Toca el lector de huellas para ") + reason, [cancelled] { cancelled->store(true); });
            });
        if (close)
            close();
        switch (outcome) {
        case VaultFingerprintReader::Outcome::match:
            break;
        case VaultFingerprintReader::Outcome::noMatch:
            return VaultFailure::platform(QStringLiteral("the finger did not match"));
        case VaultFingerprintReader::Outcome::cancelled:
            return VaultFailure::platform(QStringLiteral("the fingerprint check was cancelled"));
        case VaultFingerprintReader::Outcome::timedOut:
            return VaultFailure::platform(QStringLiteral("no finger within the time"));
        case VaultFingerprintReader::Outcome::gone:
            return VaultFailure::platform(QStringLiteral("the fingerprint reader went away"));
        case VaultFingerprintReader::Outcome::failed:
            return VaultFailure::platform(QStringLiteral("the fingerprint check failed"));
        }
    }

    auto secret = VaultKeyring::lookup(record->keyId);
    if (!secret)
        return secret.failure();
    if (!secret.value()) {
        // The item is gone (a new keyring, or the user deleted it): the
        // wrapping can never open again.
        storage.disableBiometrics();
        return VaultError::damaged;
    }
    const auto key = wrappingKey(*secret.value(), header.salt);
    if (!key)
        return VaultFailure::platform(QStringLiteral("key derivation"));
    auto vaultKey = VaultCrypto::open(*key, record->wrappedKey, {});
    if (!vaultKey)
        return vaultKey.failure();
    if (vaultKey.value().size() != VaultCrypto::keySize)
        return VaultError::damaged;
    auto list = VaultStorage::items(header, vaultKey.value());
    if (!list)
        return list.failure();
    OpenedVault opened;
    opened.session.key = std::move(vaultKey).value();
    opened.session.header = std::move(file).value();
    opened.items = std::move(list).value();
    return opened;
}

void VaultQuickUnlock::forgetItem(const QString& path)
{
    const Result<QByteArray> bytes = FileIO::readAll(path);
    if (!bytes.ok())
        return;
    if (const auto id = VaultQuickUnlockFile::keyIdOf(bytes.value()))
        (void)VaultKeyring::remove(*id);
}

void VaultQuickUnlock::setDefaultPrompt(Prompt prompt)
{
    const std::lock_guard lock(promptMutex());
    installedPrompt() = std::move(prompt);
}

VaultQuickUnlock::Prompt VaultQuickUnlock::defaultPrompt()
{
    const std::lock_guard lock(promptMutex());
    return installedPrompt();
}
