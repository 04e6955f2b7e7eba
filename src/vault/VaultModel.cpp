// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultModel.h"

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/qtconcurrenttask.h>

#include "base/FileIO.h"
#include "base/Futures.h"
#include "base/L10n.h"
#include "vault/VaultActivityMonitor.h"

namespace {

constexpr int kIdleCheckMs = 5000;
// Unlocking runs ahead of background work waiting in the pool.
constexpr int kUserInitiatedPriority = 1;

using Outcome = std::shared_ptr<Result<OpenedVault, VaultFailure>>;

} // namespace

VaultModel::VaultModel(VaultStorage storage, VaultPlatform platform, QObject* parent)
    : QObject(parent), m_storage(std::move(storage)), m_platform(VaultPlatform::withDefaults(std::move(platform))),
      m_biometrics(m_storage.biometricsEnabled()), m_blockedUntil(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)),
      m_lastActivity(m_platform.now())
{
    m_storage.removeStaleTemporaries();
    // Quitting locks the vault, which also clears a secret it copied; so do
    // sleep, the session's lock and a switch to another user.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &VaultModel::lock);
    m_platform.watchSystemEvents(*this);
}

VaultModel::~VaultModel() = default;

VaultModel& VaultModel::shared(const VaultPlatform& platform)
{
    static VaultModel* model = new VaultModel(VaultStorage::standard(), platform);
    return *model;
}

QString VaultModel::describe(const VaultFailure& failure)
{
    if (failure.error) {
        switch (*failure.error) {
        case VaultError::wrongPassword:
            return tr_("Contraseña incorrecta.");
        case VaultError::damaged:
            return tr_("El archivo de la bóveda está dañado o fue modificado. No se ha tocado; hay una copia anterior "
                       "junto a él.");
        case VaultError::alreadyExists:
            return tr_("Ya existe una bóveda en este equipo.");
        case VaultError::newerVersion:
            return tr_("La bóveda se creó con una versión más nueva de la app. Actualízala.");
        case VaultError::cannotWrite:
            // A full disk is the one cause the user can mend at once.
            if (FileIO::isNoSpace(Error{failure.detail}))
                return tr_("No se pudo completar la operación: %1.").arg(FileIO::noSpaceReason());
            break;
        }
    }
    return tr_("No se pudo completar la operación.");
}

void VaultModel::unlock(const QString& password)
{
    const qint64 waitMs = m_platform.now().msecsTo(m_blockedUntil);
    if (waitMs > 0) {
        const qint64 seconds = (waitMs + 999) / 1000; // up to the next whole second
        setMessage(tr_("Espera %1 segundos antes de volver a intentarlo.").arg(seconds));
        return;
    }
    run(false, [storage = m_storage, password] { return storage.unlock(password); });
}

void VaultModel::unlockWithBiometrics()
{
    run(true, [storage = m_storage, quick = m_platform.unlockWithBiometrics, reason = tr_("abrir tu bóveda")] {
        return quick(storage, reason);
    });
}

void VaultModel::create(const QString& password)
{
    run(false, [storage = m_storage, password]() -> Result<OpenedVault, VaultFailure> {
        auto session = storage.create(password, {});
        if (!session)
            return session.failure();
        return OpenedVault{std::move(session).value(), {}};
    });
}

void VaultModel::run(bool biometric, Operation operation)
{
    if (m_working)
        return; // a second request while one runs is ignored
    setWorking(true);
    setMessage(std::nullopt);
    // The operation owns copies of the store and the password; when the
    // controller is gone before it ends, its outcome is dropped. The outcome
    // always arrives from the event loop, never inside this call.
    QFuture<Outcome> work = QtConcurrent::task([operation = std::move(operation)]() -> Outcome {
                                return std::make_shared<Result<OpenedVault, VaultFailure>>(operation());
                            })
                                .onThreadPool(*QThreadPool::globalInstance())
                                .withPriority(kUserInitiatedPriority)
                                .spawn();
    Futures::whenDone(work, this, [this, biometric, epoch = m_lockEpoch](Outcome outcome) {
        if (epoch != m_lockEpoch && *outcome) {
            // Locked while it ran (window closed, screen locked, sleep,
            // quit): the opened vault is dropped, a created file stays.
            setWorking(false);
            setBiometricsFlag(m_storage.biometricsEnabled());
            return;
        }
        finish(biometric, std::move(*outcome));
    });
}

void VaultModel::finish(bool biometric, Result<OpenedVault, VaultFailure> outcome)
{
    setWorking(false);
    if (outcome) {
        OpenedVault opened = std::move(outcome).value();
        open(std::move(opened.session), std::move(opened.items));
        return;
    }
    const VaultFailure& failure = outcome.failure();
    if (failure.is(VaultError::wrongPassword))
        countWrongPassword();
    // A quick unlock that the user cancelled or that the platform refused
    // shows nothing; a VaultError of it (a stale or missing file) does.
    if (!(biometric && !failure.error))
        setMessage(describe(failure));
    setBiometricsFlag(m_storage.biometricsEnabled());
}

void VaultModel::countWrongPassword()
{
    ++m_failures;
    if (m_failures < 3)
        return;
    const int exponent = m_failures - 2;
    const qint64 seconds = exponent >= 6 ? 60 : std::min<qint64>(60, qint64(1) << exponent);
    m_blockedUntil = m_platform.now().addSecs(seconds);
}

void VaultModel::open(VaultSession session, QList<VaultItem> items)
{
    m_session = std::move(session);
    setItems(std::move(items));
    setUnlocked(true);
    setMessage(std::nullopt);
    m_failures = 0;
    m_lastActivity = m_platform.now();
    if (!m_monitor)
        m_monitor = new VaultActivityMonitor([this] { noteActivity(); }, this);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kIdleCheckMs);
        connect(m_timer, &QTimer::timeout, this, &VaultModel::checkIdle);
    }
    m_timer->start();
}

void VaultModel::lock()
{
    ++m_lockEpoch;
    m_session.reset();
    setItems({});
    setUnlocked(false);
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    delete m_monitor;
    m_monitor = nullptr;
    m_platform.clearCopiedSecret();
}

void VaultModel::noteActivity()
{
    if (m_monitor)
        m_lastActivity = m_platform.now();
}

void VaultModel::checkIdle()
{
    if (!m_unlocked)
        return;
    int minutes = m_platform.autoLockMinutes();
    if (minutes < 1)
        minutes = 5;
    if (m_lastActivity.msecsTo(m_platform.now()) > qint64(minutes) * 60 * 1000)
        lock();
}

bool VaultModel::idleTimerActive() const
{
    return m_timer && m_timer->isActive();
}

bool VaultModel::persist(const QList<VaultItem>& list)
{
    if (!m_session)
        return false;
    if (m_changingPassword) {
        // The file is being re-encrypted under another key.
        setMessage(tr_("No se pudo completar la operación."));
        return false;
    }
    if (auto saved = m_storage.save(list, *m_session); !saved) {
        setMessage(describe(saved.failure()));
        return false;
    }
    setItems(list);
    setMessage(std::nullopt);
    return true;
}

bool VaultModel::put(const VaultItem& item)
{
    VaultItem stored = item;
    stored.updated = m_platform.now();
    QList<VaultItem> list = m_items;
    bool replaced = false;
    for (VaultItem& existing : list) {
        if (existing.id == stored.id) {
            existing = stored;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        list.append(stored);
    return persist(list);
}

void VaultModel::deleteItem(const VaultItem& item)
{
    QList<VaultItem> list = m_items;
    list.removeIf([&](const VaultItem& i) { return i.id == item.id; });
    // A failure keeps the element and is the model's message.
    (void)persist(list);
}

void VaultModel::setBiometrics(bool on)
{
    if (m_enablingBiometrics) {
        // The set-up in progress is undone when it ends.
        m_disableAfterEnabling = !on;
        return;
    }
    if (!on) {
        m_storage.disableBiometrics();
        setBiometricsFlag(m_storage.biometricsEnabled());
        return;
    }
    if (!m_session) {
        setBiometricsFlag(m_storage.biometricsEnabled());
        return;
    }
    // Off the GUI thread: the keyring may first ask to be unlocked.
    setEnablingBiometrics(true);
    m_disableAfterEnabling = false;
    const QByteArray salt = m_session->header.salt;
    using Enabled = std::shared_ptr<Result<void, VaultFailure>>;
    QFuture<Enabled> work = QtConcurrent::task([storage = m_storage, session = *m_session,
                                                enable = m_platform.enableBiometrics]() -> Enabled {
                                return std::make_shared<Result<void, VaultFailure>>(enable(storage, session));
                            })
                                .onThreadPool(*QThreadPool::globalInstance())
                                .withPriority(kUserInitiatedPriority)
                                .spawn();
    Futures::whenDone(work, this, [this, salt](Enabled enabled) {
        setEnablingBiometrics(false);
        // A password change while it ran made the wrapping stale.
        const bool stale = m_session && m_session->header.salt != salt;
        if (m_disableAfterEnabling || stale)
            m_storage.disableBiometrics();
        else if (!enabled->ok())
            setMessage(tr_("No se pudo activar la huella."));
        m_disableAfterEnabling = false;
        setBiometricsFlag(m_storage.biometricsEnabled());
    });
}

void VaultModel::refreshQuickUnlock()
{
    if (m_probingQuickUnlock)
        return;
    m_probingQuickUnlock = true;
    QFuture<VaultQuickUnlock::Availability> probe =
        QtConcurrent::task([probe = m_platform.quickUnlockAvailability] { return probe(); })
            .onThreadPool(*QThreadPool::globalInstance())
            .spawn();
    Futures::whenDone(probe, this, [this](VaultQuickUnlock::Availability answer) {
        m_probingQuickUnlock = false;
        if (m_quickUnlock == answer)
            return;
        m_quickUnlock = answer;
        Q_EMIT quickUnlockChanged();
    });
}

void VaultModel::changePassword(const QString& current, const QString& replacement, PasswordChanged done)
{
    auto answer = [this, done = std::move(done)](std::optional<QString> problem) {
        QMetaObject::invokeMethod(
            this,
            [done, problem] {
                if (done)
                    done(problem);
            },
            Qt::QueuedConnection);
    };
    if (!m_unlocked || m_changingPassword) {
        answer(tr_("No se pudo completar la operación."));
        return;
    }
    setChangingPassword(true);
    using Changed = std::shared_ptr<Result<VaultSession, VaultFailure>>;
    QFuture<Changed> work =
        QtConcurrent::task([storage = m_storage, items = m_items, current, replacement]() -> Changed {
            // Only proves the current password; its session and elements go.
            if (auto proof = storage.unlock(current); !proof)
                return std::make_shared<Result<VaultSession, VaultFailure>>(proof.failure());
            return std::make_shared<Result<VaultSession, VaultFailure>>(storage.rekey(replacement, items));
        })
            .onThreadPool(*QThreadPool::globalInstance())
            .withPriority(kUserInitiatedPriority)
            .spawn();
    Futures::whenDone(work, this, [this, epoch = m_lockEpoch, answer](Changed changed) {
        setChangingPassword(false);
        if (!*changed) {
            answer(describe(changed->failure()));
            return;
        }
        // A lock while it ran drops the new session: the vault stays locked,
        // under the new password.
        if (epoch == m_lockEpoch && m_session)
            m_session = std::move(*changed).value();
        setBiometricsFlag(m_storage.biometricsEnabled());
        answer(std::nullopt);
    });
}

void VaultModel::setChangingPassword(bool value)
{
    if (m_changingPassword == value)
        return;
    m_changingPassword = value;
    Q_EMIT changingPasswordChanged();
}

void VaultModel::setUnlocked(bool value)
{
    if (m_unlocked == value)
        return;
    m_unlocked = value;
    Q_EMIT unlockedChanged();
}

void VaultModel::setItems(QList<VaultItem> value)
{
    if (m_items == value)
        return;
    m_items = std::move(value);
    Q_EMIT itemsChanged();
}

void VaultModel::setMessage(std::optional<QString> value)
{
    if (m_message == value)
        return;
    m_message = std::move(value);
    Q_EMIT messageChanged();
}

void VaultModel::setWorking(bool value)
{
    if (m_working == value)
        return;
    m_working = value;
    Q_EMIT workingChanged();
}

void VaultModel::setEnablingBiometrics(bool value)
{
    if (m_enablingBiometrics == value)
        return;
    m_enablingBiometrics = value;
    Q_EMIT enablingBiometricsChanged();
}

void VaultModel::setBiometricsFlag(bool value)
{
    if (m_biometrics == value)
        return;
    m_biometrics = value;
    Q_EMIT biometricsChanged();
}
