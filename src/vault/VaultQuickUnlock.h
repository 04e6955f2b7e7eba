// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "vault/VaultError.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultSession.h"
#include "vault/VaultStorage.h"

// The record of vault.quickunlock: one compact JSON object, all four keys
// required, each a standard padded Base64 string.
struct VaultQuickUnlockFile
{
    QByteArray vaultSalt;  // "vaultSalt": the vault file's 32-byte salt when the wrapping was made
    QByteArray keyId;      // "keyId": 16 random bytes naming the keyring item
    QByteArray fingers;    // "fingers": SHA-256 of the enrolled finger names (fingersDigest)
    QByteArray wrappedKey; // "wrappedKey": the vault key in an AES-256-GCM box, 60 bytes, no authenticated data

    QByteArray encode() const;
    // None unless every key is present with a value of the right length.
    static std::optional<VaultQuickUnlockFile> decode(const QByteArray& json);
    // Only the key id of a file that may be damaged otherwise, so that its
    // keyring item can still be found and removed.
    static std::optional<QByteArray> keyIdOf(const QByteArray& json);

    // SHA-256 over the sorted names, each followed by a line feed.
    static QByteArray fingersDigest(QStringList names);
};

// Quick unlock of the vault with a fingerprint. While the vault is open,
// enable() makes 32 random bytes, keeps them as an item of the user's
// Secret Service (VaultKeyring) and wraps the vault key under
// HKDF-SHA256(those bytes, salt = the vault's salt, info = a fixed 7-byte
// label) with AES-256-GCM into vault.quickunlock. unlock() gives the vault back
// only after the fingerprint service matched one of the fingers that were
// enrolled at enabling: the keyring is not read before that, so a cancelled
// check never brings the secret into memory.
//
// Limits: the secret lives in the session's keyring, not in hardware; a
// program already running as the user while the keyring is open can read
// it; re-enrolling a finger under the same name goes unnoticed.
//
// Every operation blocks (on the bus, the keyring and the user's finger)
// and may run on any thread; the controller calls them off the GUI thread.
class VaultQuickUnlock
{
public:
    // Shows the prompt "Toca el lector de huellas para <reason>" with
    // "Cancelar"; `cancel` is called when the user cancels or closes it. The
    // returned function closes it. Both may be called from any thread; the
    // prompt itself is shown on the GUI thread.
    using Prompt = std::function<std::function<void()>(const QString& text, std::function<void()> cancel)>;

    struct Options
    {
        // The Secret Service collection the secret is written to: the
        // user's default (login) collection unless told otherwise.
        QString collection = QString::fromLatin1(VaultKeyring::defaultCollection);
        // The bus of the fingerprint service; empty: the system bus.
        QString fingerprintBus;
        // How long the reader waits for a finger.
        int verifyTimeoutMs = 30000;
        // The prompt; empty: the one installed with setDefaultPrompt().
        Prompt prompt;
    };

    VaultQuickUnlock();
    explicit VaultQuickUnlock(Options options);

    const Options& options() const { return m_options; }

    // The default reader has at least one finger of this user and a Secret
    // Service answers.
    bool usable() const;
    // There is a reader but this user enrolled no finger on it.
    bool readerWithoutFingers() const;
    // Both at once, from one look at the reader.
    struct Availability
    {
        bool usable = false;
        bool readerWithoutFingers = false;
        friend bool operator==(const Availability&, const Availability&) = default;
    };
    Availability availability() const;

    // Writes vault.quickunlock for the opened vault (replacing an earlier file
    // and its keyring item). A platform failure without a reader, without
    // an enrolled finger or when the keyring refuses; cannotWrite when the
    // file cannot be written.
    Result<void, VaultFailure> enable(const VaultStorage& storage, const VaultSession& session) const;
    // Opens the vault after a fingerprint match, showing `reason` in the
    // prompt. `abandoned`, when given, is asked during the wait; true ends
    // it like "Cancelar" (the caller's window closed, its client left).
    // damaged: the vault file or vault.quickunlock is missing, unreadable or
    // stale, or the keyring item is gone (vault.quickunlock is removed first in
    // the last two cases). A platform failure, with the file kept: the
    // check was cancelled, did not match, timed out or lost the reader; the
    // enrolled fingers changed; the keyring could not be read.
    Result<OpenedVault, VaultFailure> unlock(const VaultStorage& storage, const QString& reason,
                                             const std::function<bool()>& abandoned = {}) const;

    // Removes the keyring item named in the quick-unlock file at `path`, if
    // it names one; the file itself is left. Never fails.
    static void forgetItem(const QString& path);

    // The prompt used when the options name none. The windowed application
    // installs its widget; without any prompt, unlock() refuses with a
    // platform failure before the reader is claimed.
    static void setDefaultPrompt(Prompt prompt);
    static Prompt defaultPrompt();

private:
    Options m_options;
};
