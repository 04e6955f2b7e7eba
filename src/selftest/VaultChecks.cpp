// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultChecks.h"

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include "selftest/SelfTestRun.h"
#include "settings/Settings.h"
#include "vault/SecretClipboard.h"
#include "vault/VaultConsent.h"
#include "vault/VaultItem.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultPassword.h"
#include "vault/VaultQuickUnlock.h"
#include "vault/VaultStorage.h"

namespace {

const QString password = QStringLiteral("frambuesa-en-almibar-907");
const QString wrongPassword = QStringLiteral("frambuesa-en-almibar-907q");
const QString newPassword = QStringLiteral("pinar-gaviotas-escondidas-718");
const QString secret = QStringLiteral("susurro-escondido");
const QString cardNumber = QStringLiteral("4242424242424242");

// What ended the block: the error's own name, or what the platform said.
QString describe(const VaultFailure& failure)
{
    if (failure.error)
        return vaultErrorName(*failure.error);
    return failure.detail;
}

// The bytes of a file, or the reason they could not be read.
std::optional<QByteArray> bytesOf(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// Writes over an existing file in place, so its permissions stay.
void overwrite(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// Changes one key of the stored vault file, tries to open the vault, puts
// the original bytes back and tells whether the vault refused to open.
bool tampered(const VaultStorage& store, const QJsonObject& stored, const QByteArray& original, const QString& key,
              const QJsonValue& value)
{
    QJsonObject copy = stored;
    copy.insert(key, value);
    overwrite(store.vaultPath(), QJsonDocument(copy).toJson(QJsonDocument::Compact));
    const bool refused = !store.unlock(password).ok();
    overwrite(store.vaultPath(), original);
    return refused;
}

// The checks from creating the vault to re-keying it; the error that ended
// them early, if one did.
std::optional<QString> block(const SelfTestRun& run, const VaultStorage& store, const VaultItem& card)
{
    Result<VaultSession, VaultFailure> created = store.create(password, {});
    if (!created)
        return describe(created.failure());
    VaultSession session = std::move(created).value();
    if (const Result<void, VaultFailure> saved = store.save({card}, session); !saved)
        return describe(saved.failure());
    QString readError;
    const std::optional<QByteArray> bytes = bytesOf(store.vaultPath(), readError);
    if (!bytes)
        return readError;
    const QString text = QString::fromUtf8(*bytes);

    {
        bool ok = true;
        for (const QString& plain :
             {cardNumber, QStringLiteral("Tarjeta inventada"), QStringLiteral("nota-privada"), password}) {
            if (text.contains(plain) || text.contains(QString::fromLatin1(plain.toUtf8().toBase64()))) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral("bóveda: en disco no queda nada legible"), ok);
    }
    run.check(QStringLiteral("bóveda: solo tu usuario puede leer los archivos"),
              SelfTestRun::permissions(store.directory) == 0700 && SelfTestRun::permissions(store.vaultPath()) == 0600
                  && SelfTestRun::permissions(store.backupPath()) == 0600);
    {
        const Result<OpenedVault, VaultFailure> opened = store.unlock(password);
        if (!opened)
            return describe(opened.failure());
        run.check(QStringLiteral("bóveda: abre con la contraseña correcta"), opened.value().items == QList{card});
    }
    {
        const Result<OpenedVault, VaultFailure> opened = store.unlock(wrongPassword);
        run.check(QStringLiteral("bóveda: contraseña equivocada no abre"),
                  !opened && opened.failure().is(VaultError::wrongPassword));
    }
    {
        const Result<VaultSession, VaultFailure> again = store.create(password, {});
        run.check(QStringLiteral("bóveda: no se puede crear encima de otra"), !again.ok());
    }
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
        if (!document.isObject())
            return parseError.error == QJsonParseError::NoError ? QStringLiteral("no es un objeto JSON")
                                                                : parseError.errorString();
        const QJsonObject stored = document.object();
        bool ok = false;
        const QJsonValue items = stored.value(QStringLiteral("items"));
        const QByteArray::FromBase64Result sealed =
            QByteArray::fromBase64Encoding(items.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (items.isString() && sealed && !sealed.decoded.isEmpty()) {
            QByteArray flipped = sealed.decoded;
            flipped[flipped.size() - 1] = char(flipped.back() ^ 1);
            // The file rewritten by the same writer, unchanged, still opens:
            // a refusal below comes from the change, not from the rewriting.
            ok = !tampered(store, stored, *bytes, QStringLiteral("version"), stored.value(QStringLiteral("version")))
                 && tampered(store, stored, *bytes, QStringLiteral("items"), QString::fromLatin1(flipped.toBase64()))
                 && tampered(store, stored, *bytes, QStringLiteral("iterations"), 1001)
                 && tampered(store, stored, *bytes, QStringLiteral("iterations"), 1)
                 && tampered(store, stored, *bytes, QStringLiteral("salt"),
                             QString::fromLatin1(QByteArray(32, '\0').toBase64()))
                 && tampered(store, stored, *bytes, QStringLiteral("version"), 99);
        }
        run.check(QStringLiteral("bóveda: si alguien cambia el archivo, no abre"), ok);
    }
    {
        const std::optional<QByteArray> before = bytesOf(store.vaultPath(), readError);
        if (!before)
            return readError;
        if (const Result<void, VaultFailure> saved = store.save({card}, session); !saved)
            return describe(saved.failure());
        const std::optional<QByteArray> after = bytesOf(store.vaultPath(), readError);
        if (!after)
            return readError;
        run.check(QStringLiteral("bóveda: cada guardado cifra distinto"), *after != *before);
    }
    // The quick unlock needs a fingerprint reader with this user's fingers
    // and a keyring; without them its line is left out. The secret goes to
    // the keyring's in-memory session collection, and re-keying below
    // removes it again with the file.
    std::optional<QByteArray> quickItem;
    {
        VaultQuickUnlock::Options options;
        options.collection = QString::fromLatin1(VaultKeyring::sessionCollection);
        const VaultQuickUnlock quick(options);
        if (quick.usable()) {
            bool ok = quick.enable(store, session).ok() && store.biometricsEnabled()
                      && SelfTestRun::permissions(store.biometricPath()) == 0600;
            if (const std::optional<QByteArray> bytes = bytesOf(store.biometricPath(), readError))
                quickItem = VaultQuickUnlockFile::keyIdOf(*bytes);
            if (ok && quickItem) {
                const auto found = VaultKeyring::lookup(*quickItem);
                ok = found.ok() && found.value().has_value();
            }
            run.check(QStringLiteral("bóveda: la huella se activa con el llavero de la sesión"), ok && quickItem);
        }
    }
    {
        const Result<VaultSession, VaultFailure> rekeyed = store.rekey(newPassword, {card});
        if (!rekeyed) {
            // The quick-unlock item goes with the vault's re-keying; when
            // that failed it is taken out of the keyring here.
            if (quickItem)
                VaultQuickUnlock::forgetItem(store.biometricPath());
            return describe(rekeyed.failure());
        }
        bool ok = !store.unlock(password).ok();
        if (ok) {
            const Result<OpenedVault, VaultFailure> opened = store.unlock(newPassword);
            ok = opened.ok() && opened.value().items == QList{card};
        }
        ok = ok && !store.biometricsEnabled() && !SelfTestRun::exists(store.backupPath());
        if (quickItem) {
            const auto found = VaultKeyring::lookup(*quickItem);
            ok = ok && found.ok() && !found.value().has_value();
        }
        run.check(
            QStringLiteral("bóveda: al cambiar la contraseña, la anterior deja de servir (también copia y huella)"),
            ok);
    }
    return std::nullopt;
}

} // namespace

void VaultChecks::vault(const SelfTestRun& run, const QString& f)
{
    const VaultStorage store(f + QStringLiteral("/vault"), 1000, 1000);
    VaultItem card(VaultItem::Kind::card);
    card.title = QStringLiteral("Tarjeta inventada");
    if (card.fields.size() > 1)
        card.fields[1].value = cardNumber;
    card.notes = QStringLiteral("nota-privada-inventada");

    if (const std::optional<QString> error = block(run, store, card))
        run.check(QStringLiteral("bóveda"), false, *error);

    {
        // The published PBKDF2-HMAC-SHA256 value for "password", "salt" and
        // two iterations.
        const std::optional<SecretBytes> key = VaultStorage::derive(QStringLiteral("password"), "salt", 2);
        const QString hex = key ? QString::fromLatin1(key->view().toByteArray().toHex()) : QStringLiteral("nil");
        run.check(QStringLiteral("bóveda: PBKDF2-SHA256 da el valor de referencia"),
                  hex == QStringLiteral("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"), hex);
    }
    {
        QElapsedTimer timer;
        timer.start();
        const std::optional<SecretBytes> key = VaultStorage::derive(password, "salt", 2000000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        run.check(QStringLiteral("bóveda: probar cada contraseña cuesta (2 millones de vueltas)"),
                  key.has_value() && seconds > 0.03, QString::asprintf("%.2f s", seconds));
    }
    run.check(QStringLiteral("bóveda: contraseña maestra floja se rechaza"),
              VaultPassword::problem(QStringLiteral("corto")).has_value()
                  && VaultPassword::problem(QString(16, QLatin1Char('a'))).has_value()
                  && !VaultPassword::problem(password).has_value());
    {
        QSet<QString> seen;
        bool ok = true;
        for (int i = 0; i < 50; ++i) {
            const QString generated = VaultPassword::generate(20);
            if (generated.size() != 20 || seen.contains(generated)) {
                ok = false;
                break;
            }
            seen.insert(generated);
        }
        run.check(QStringLiteral("bóveda: el generador da contraseñas de 20 y distintas"), ok);
    }
    {
        VaultItem login(VaultItem::Kind::login);
        login.title = QStringLiteral("Correo demo");
        const QString address = QStringLiteral("ana.gil@demo.com");
        if (login.fields.size() > 1) {
            login.fields[0].value = address;
            login.fields[1].value = secret;
        }
        run.check(QStringLiteral("bóveda: la búsqueda no mira los campos secretos"),
                  login.fields.size() > 1
                      && login.matches(QStringLiteral("correo ") + address.left(address.lastIndexOf(QLatin1Char('.'))))
                      && !login.matches(secret));
    }
    {
        // A settings store of its own, so the user's real settings are never
        // touched; it is removed afterwards.
        const QString file = f + QStringLiteral("/quorvantel.selftest.consent.")
                             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
        bool ok = false;
        {
            Settings settings(file);
            const int before = settings.vaultConsentVersion();
            (void)VaultConsent::accept(settings);
            ok = before < 1 && settings.vaultConsentVersion() > 0 && VaultConsent::date(settings).has_value();
        }
        QFile::remove(file);
        run.check(QStringLiteral("bóveda: pide consentimiento antes de usarse y lo recuerda"), ok);
    }
    {
        // A private clipboard of its own, never the desktop's: its text, its
        // types and a count that moves with every change.
        struct Board
        {
            QString text;
            QStringList types;
            qint64 count = 0;
        };
        const auto board = std::make_shared<Board>();
        ClipboardAccess clipboard;
        clipboard.writeConcealed = [board](const QString& text) {
            board->text = text;
            board->types = {QStringLiteral("text/plain"), QString::fromLatin1(SecretClipboard::kConcealedType)};
            ++board->count;
        };
        clipboard.changeCount = [board] { return board->count; };
        clipboard.clear = [board] {
            board->text.clear();
            board->types.clear();
            ++board->count;
        };
        SecretClipboard::copy(secret, clipboard, 0.2);
        const bool copied =
            board->text == secret && board->types.contains(QString::fromLatin1(SecretClipboard::kConcealedType));
        {
            // The clearing is due on the event loop after 0.2 seconds.
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
        }
        run.check(QStringLiteral("bóveda: lo copiado va marcado como secreto y se borra solo"),
                  copied && board->text.isEmpty() && !board->types.contains(QStringLiteral("text/plain")));
    }
}
