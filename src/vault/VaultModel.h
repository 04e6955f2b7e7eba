// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "vault/VaultItem.h"
#include "vault/VaultPlatform.h"
#include "vault/VaultSession.h"
#include "vault/VaultStorage.h"

class QTimer;
class VaultActivityMonitor;

// The one controller between the vault's screens and its file store. It
// holds the opened vault (session and decrypted elements) only while
// unlocked, runs every unlocking and creating operation off the GUI thread
// (one at a time), counts wrong master passwords and makes the user wait
// after the third, locks after the chosen idle time, on the events it is
// told of and at quit, writes every change through the store, and turns
// every failure into one short Spanish message.
//
// Lives on the GUI thread. The screens read the five observed fields and
// call the operations; the vault window reports user activity in it and its
// sheets through noteActivity(); the system-event layer calls lock().
class VaultModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultModel)

public:
    explicit VaultModel(VaultStorage storage, VaultPlatform platform = {}, QObject* parent = nullptr);
    ~VaultModel() override;

    // The application's controller over VaultStorage::standard(), made on
    // first use (when the vault window is first built) and kept for the
    // whole process. `platform` counts only on the call that makes it.
    static VaultModel& shared(const VaultPlatform& platform = {});

    bool unlocked() const { return m_unlocked; }
    const QList<VaultItem>& items() const { return m_items; }
    const std::optional<QString>& message() const { return m_message; }
    bool working() const { return m_working; }
    bool biometrics() const { return m_biometrics; }
    // The quick unlock is being set up (setBiometrics(true) runs).
    bool enablingBiometrics() const { return m_enablingBiometrics; }
    // The last answer of refreshQuickUnlock(): the quick unlock can be
    // offered (a reader with this user's fingers and a keyring), or a reader
    // has no finger yet. Both false until the first answer.
    bool quickUnlockUsable() const { return m_quickUnlock.usable; }
    bool readerWithoutFingers() const { return m_quickUnlock.readerWithoutFingers; }
    // Asks again off the GUI thread (the vault window does it when it is
    // shown or activated, never per paint); quickUnlockChanged follows when
    // the answer differs. A request while one runs is dropped.
    void refreshQuickUnlock();
    const VaultStorage& storage() const { return m_storage; }

    // Unlocks with the master password, or shows the wait notice while the
    // back-off lasts. Returns at once; the outcome arrives through the
    // signals.
    void unlock(const QString& password);
    // Unlocks through the quick unlock. Returns at once; no back-off.
    void unlockWithBiometrics();
    // Creates a new, empty vault with this master password and opens it.
    // The caller checks the password rule first (VaultPassword::problem).
    void create(const QString& password);
    // Stores a new or changed element (with `updated` set to now) in place
    // of the one with its id, or at the end; true when the file was written.
    [[nodiscard]] bool put(const VaultItem& item);
    // Removes the elements with this element's id and writes the vault.
    void deleteItem(const VaultItem& item);
    // Switches the quick unlock on (needs an opened vault) or off. Switching
    // on runs off the GUI thread and returns at once; `biometrics` follows
    // when it ends, and a failure sets the message. Switching off while the
    // set-up runs undoes it when it ends.
    void setBiometrics(bool on);
    // Proves `current`, then re-encrypts the vault under `replacement`
    // (new salt and key; the backup and the quick-unlock file are removed).
    // The two key derivations run off the GUI thread; `done` gets nothing
    // on success, else the message to show, always from the event loop. A
    // lock before the end keeps the vault locked (the file on disk is the
    // re-encrypted one all the same). Refused with a message while locked
    // or while another change runs; elements are not written meanwhile.
    using PasswordChanged = std::function<void(const std::optional<QString>& problem)>;
    void changePassword(const QString& current, const QString& replacement, PasswordChanged done);
    bool changingPassword() const { return m_changingPassword; }

    // A click, key press or scroll in the vault window or one of its sheets
    // (the activity monitor installed while unlocked reports them). Ignored
    // while locked.
    void noteActivity();
    // The idle check the controller's timer runs every 5 seconds while
    // unlocked: locks when the last activity is more than the chosen
    // minutes ago.
    void checkIdle();
    bool idleTimerActive() const;

    // The message of a failure.
    static QString describe(const VaultFailure& failure);

public Q_SLOTS:
    // Closes the vault: the session and elements are dropped and the idle
    // timer stopped, and a copied secret still on the clipboard is cleared.
    // The message, the failure count and the wait stay.
    void lock();

Q_SIGNALS:
    void unlockedChanged();
    void itemsChanged();
    void messageChanged();
    void workingChanged();
    void biometricsChanged();
    void enablingBiometricsChanged();
    void quickUnlockChanged();
    void changingPasswordChanged();

private:
    using Operation = std::function<Result<OpenedVault, VaultFailure>()>;
    void run(bool biometric, Operation operation);
    void finish(bool biometric, Result<OpenedVault, VaultFailure> outcome);
    void open(VaultSession session, QList<VaultItem> items);
    [[nodiscard]] bool persist(const QList<VaultItem>& items);
    void countWrongPassword();
    void setChangingPassword(bool value);

    void setUnlocked(bool value);
    void setItems(QList<VaultItem> value);
    void setMessage(std::optional<QString> value);
    void setWorking(bool value);
    void setBiometricsFlag(bool value);
    void setEnablingBiometrics(bool value);

    const VaultStorage m_storage;
    const VaultPlatform m_platform;
    bool m_unlocked = false;
    QList<VaultItem> m_items;
    std::optional<QString> m_message;
    bool m_working = false;
    bool m_biometrics = false;
    bool m_enablingBiometrics = false;
    bool m_disableAfterEnabling = false;
    bool m_changingPassword = false;
    // Moves on at every lock, so that an operation that a lock overtook
    // knows its outcome is stale.
    quint64 m_lockEpoch = 0;
    VaultQuickUnlock::Availability m_quickUnlock;
    bool m_probingQuickUnlock = false;
    std::optional<VaultSession> m_session;
    int m_failures = 0;
    QDateTime m_blockedUntil;
    QDateTime m_lastActivity;
    QTimer* m_timer = nullptr;
    VaultActivityMonitor* m_monitor = nullptr;
};
