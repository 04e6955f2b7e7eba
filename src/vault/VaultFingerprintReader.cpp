// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultFingerprintReader.h"

#include <atomic>

#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "vault/VaultFingerprintWait.h"

namespace {

const QString kService = QString::fromLatin1(VaultFingerprintReader::service);
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
// How often a running wait looks at its stop condition.
constexpr int kPollMs = 50;
// A reply the service owes us; fprintd answers at once.
constexpr int kCallTimeoutMs = 10000;

QDBusConnection openBus(const QString& address, QString& privateName)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    static std::atomic<int> counter{0};
    privateName = QStringLiteral("qv-fingerprint-%1").arg(++counter);
    return QDBusConnection::connectToBus(address, privateName);
}

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, kCallTimeoutMs);
}

} // namespace

VaultFingerprintReader::VaultFingerprintReader(const QString& busAddress) : m_bus(openBus(busAddress, m_privateName)) {}

VaultFingerprintReader::~VaultFingerprintReader()
{
    if (!m_privateName.isEmpty())
        QDBusConnection::disconnectFromBus(m_privateName);
}

std::optional<QString> VaultFingerprintReader::defaultDevice()
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = call(m_bus, kManagerPath, kManagerInterface, QStringLiteral("GetDefaultDevice"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QString path = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QStringList> VaultFingerprintReader::enrolledFingers()
{
    const auto device = defaultDevice();
    if (!device)
        return std::nullopt;
    // The empty user name stands for the user making the call.
    const QDBusMessage reply =
        call(m_bus, *device, kDeviceInterface, QStringLiteral("ListEnrolledFingers"), {QString()});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints"))
            return QStringList();
        return std::nullopt;
    }
    if (reply.arguments().isEmpty())
        return std::nullopt;
    QStringList fingers = reply.arguments().constFirst().toStringList();
    fingers.sort();
    fingers.removeDuplicates();
    return fingers;
}

VaultFingerprintReader::Outcome VaultFingerprintReader::verify(int timeoutMs, const std::function<bool()>& stop,
                                                               const std::function<void()>& started)
{
    const auto device = defaultDevice();
    if (!device)
        return Outcome::gone;
    if (call(m_bus, *device, kDeviceInterface, QStringLiteral("Claim"), {QString()}).type()
        != QDBusMessage::ReplyMessage)
        return Outcome::failed;

    // Everything that reports the end of the wait lives in this thread, so
    // the bus delivers to it through the local event loop below.
    QEventLoop loop;
    VaultFingerprintWait wait(&loop);
    QDBusServiceWatcher watcher(kService, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &wait, &VaultFingerprintWait::vanish);
    m_bus.connect(kService, *device, kDeviceInterface, QStringLiteral("VerifyStatus"), &wait,
                  SLOT(status(QString, bool)));

    Outcome outcome = Outcome::failed;
    const QDBusMessage begun =
        call(m_bus, *device, kDeviceInterface, QStringLiteral("VerifyStart"), {QStringLiteral("any")});
    if (begun.type() == QDBusMessage::ReplyMessage) {
        if (started)
            started();
        const QDeadlineTimer deadline(timeoutMs);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop && stop())
                wait.finish(Outcome::cancelled);
            else if (deadline.hasExpired())
                wait.finish(Outcome::timedOut);
        });
        poll.start(kPollMs);
        if (!wait.done())
            loop.exec();
        outcome = wait.outcome();
        if (!wait.vanished())
            (void)call(m_bus, *device, kDeviceInterface, QStringLiteral("VerifyStop"));
    }
    m_bus.disconnect(kService, *device, kDeviceInterface, QStringLiteral("VerifyStatus"), &wait,
                     SLOT(status(QString, bool)));
    if (!wait.vanished())
        (void)call(m_bus, *device, kDeviceInterface, QStringLiteral("Release"));
    return outcome;
}
