// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include <QByteArrayView>
#include <QList>
#include <QString>

#include "vault/SecretBytes.h"
#include "vault/VaultError.h"
#include "vault/VaultFile.h"
#include "vault/VaultItem.h"
#include "vault/VaultSession.h"

// An opened vault with its decrypted elements.
struct OpenedVault
{
    VaultSession session;
    QList<VaultItem> items;
};

// The vault's file store over one folder: creates the encrypted vault file
// from a master password, opens it again, writes the element list back
// after every change, and gives the vault a new password and key. A small
// value without state of its own; everything it knows is in the folder.
//
// Files in the folder (folder 0700, files 0600, each written whole to a
// temporary file that then replaces it):
//   vault.quorvantelvault         the vault file (VaultFile)
//   vault.backup.quorvantelvault  byte copy of the vault file before the latest write
//   vault.quickunlock             the quick-unlock wrapping of the vault key
//                                 (called vault.touchid by earlier builds)
//
// The master password derives (PBKDF2-HMAC-SHA256, NFC UTF-8, the file's
// salt and count) the key that seals the random vault key; the vault key
// seals the element list. Both seals are AES-256-GCM with a fresh nonce and
// authenticated data that binds the format version, the role ("key" or
// "items"), the iteration count and the salt. Nothing is logged.
//
// Every operation is synchronous and blocks for a full key derivation where
// it takes a password: call it off the GUI thread. No locks and no shared
// state, so two stores may work on one folder at the same time.
struct VaultStorage
{
    QString directory;
    qint64 iterations = 2000000;       // for vaults this store creates or re-keys
    qint64 minimumIterations = 600000; // lowest count accepted when reading

    static constexpr qint64 maximumIterations = 10000000;

    VaultStorage(QString directory, qint64 iterations, qint64 minimumIterations);
    // The application's store: the folder "vault" in the support folder,
    // 2,000,000 and 600,000.
    static VaultStorage standard();

    QString vaultPath() const;     // directory + "/vault.quorvantelvault"
    QString backupPath() const;    // directory + "/vault.backup.quorvantelvault"
    QString biometricPath() const; // directory + "/vault.quickunlock"
    // The quick-unlock file's name in earlier builds: directory + "/vault.touchid".
    QString earlierBiometricPath() const;
    bool vaultExists() const;

    // A new vault with `items`; alreadyExists when the vault file exists,
    // otherwise as rekey().
    Result<VaultSession, VaultFailure> create(const QString& password, const QList<VaultItem>& items) const;
    // New salt, new vault key and this store's iteration count, sealed under
    // `password`; writes `items`, then removes the backup copy and the
    // quick-unlock file, so nothing under the old password or key remains.
    Result<VaultSession, VaultFailure> rekey(const QString& password, const QList<VaultItem>& items) const;
    // Seals `items` under the session's key into the session's header (in
    // place, also when the write then fails), copies the current vault file
    // to the backup name and writes the vault file. Either write fails
    // without touching its file, and a vault file that no longer decodes is
    // never copied over the backup: a failed save (or one after a damage)
    // never leaves both files unusable.
    Result<void, VaultFailure> save(const QList<VaultItem>& items, VaultSession& session) const;
    // Opens the vault with the master password.
    Result<OpenedVault, VaultFailure> unlock(const QString& password) const;

    // The 256-bit password key: PBKDF2-HMAC-SHA256 over the UTF-8 bytes of
    // `password` in normalisation form C. None when the library refuses.
    static std::optional<SecretBytes> derive(const QString& password, QByteArrayView salt, qint64 iterations);

    // Quick unlock is set up: the file vault.quickunlock exists (nothing
    // else is tested), after adoptEarlierBiometricFile().
    bool biometricsEnabled() const;
    // Removes the keyring item that vault.quickunlock names, then the file
    // (an earlier build's file too); never fails.
    void disableBiometrics() const;
    // A quick-unlock file an earlier build wrote under vault.touchid is
    // renamed, bytes unchanged, to vault.quickunlock, so quick unlock set up
    // there keeps working. Where both exist, the current name holds and the
    // earlier file goes with its keyring item (unless both name the same
    // item). Never fails; a rename that cannot be done leaves the file.
    void adoptEarlierBiometricFile() const;
    // Removes the temporaries that writes cut short by a kill left beside
    // the three files (and beside the earlier quick-unlock name).
    void removeStaleTemporaries() const;

    // Reads and vets the vault file: damaged when it is missing, unreadable
    // or undecodable; newerVersion above version 1; damaged for a salt that
    // is not 32 bytes or an iteration count outside minimumIterations to
    // 10,000,000. Used by the quick-unlock layer too.
    Result<VaultFile, VaultFailure> load() const;
    // Opens and decodes the element list of `file` with the vault key;
    // damaged on any failure.
    static Result<QList<VaultItem>, VaultFailure> items(const VaultFile& file, const SecretBytes& key);
    // Writes `data` to `path` privately (0600) through a temporary file
    // renamed over it; cannotWrite on failure. The folder is not created.
    static Result<void, VaultFailure> writePrivately(const QByteArray& data, const QString& path);
    // The authenticated data of the seal with `label` ("key" or "items").
    static QByteArray context(QLatin1String label, qint64 iterations, QByteArrayView salt);
    // The bytes of a fresh random key of `count` bytes.
    static std::optional<SecretBytes> randomBytes(std::size_t count);

    friend bool operator==(const VaultStorage&, const VaultStorage&) = default;
};
