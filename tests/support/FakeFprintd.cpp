// SPDX-License-Identifier: GPL-3.0-or-later
//
// A stand-in for the fingerprint service (fprintd) on a private bus: the
// Manager and one Device under the service's well-known name, with the
// fingers and the verification result the test chose. Every call it gets is
// written to standard output, one line each, so that tests see that the
// reader was claimed, stopped and released.
//
//   qv_fake_fprintd --address BUS [--fingers a,b] [--no-device]
//                   [--outcome match|no-match|silent|vanish|retry-then-match]
//
// "silent" never reports a result (for cancel and time-out); "vanish" leaves
// the bus as soon as a verification starts (a reader that went away).
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace {

// Plays a fingerprint reader over D-Bus so that a client can be tested without hardware. main()
// turns the command line into a Scenario, connects to the given bus, registers both objects and
// then the service name, and prints "ready" once all of it worked. Manager and Device read the
// same Scenario and log a call before they act on it, so refused calls show up too. Results of a
// verification are sent as signals from timers, after VerifyStart has returned.
const QString kDevicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

void log(const QString& line)
{
    // Flushed line by line, because output to a pipe is otherwise held in a buffer and FakeReader
    // would wait for a "ready" already written.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Manager and Device keep references to it, so it must outlive both.
struct Scenario
{
    QStringList fingers;
    // Compared as exact text in VerifyStart; a value not named there, "silent" included, sends no
    // signal.
    QString outcome;
    bool device = true;
};

// The slots are exported as they stand, so their names and signatures are the D-Bus methods that
// clients call; renaming one changes the interface.
class Manager final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")

public:
    explicit Manager(const Scenario& s) : m_s(s) {}

public Q_SLOTS:
    QDBusObjectPath GetDefaultDevice()
    {
        log(QStringLiteral("GetDefaultDevice"));
        // Once an error reply is sent, Qt ignores the slot's return value, so the path below does
        // not reach the caller.
        if (!m_s.device)
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"),
                           QStringLiteral("No devices available"));
        return QDBusObjectPath(kDevicePath);
    }
    QList<QDBusObjectPath> GetDevices()
    {
        log(QStringLiteral("GetDevices"));
        // Here a missing reader is an empty list, not an error as in GetDefaultDevice.
        if (!m_s.device)
            return {};
        return {QDBusObjectPath(kDevicePath)};
    }

private:
    const Scenario& m_s;
};

// The claim is the only state kept between calls. A client goes through Claim, VerifyStart,
// VerifyStop and Release, but only Claim and VerifyStart look at the claim.
class Device final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")

public:
    explicit Device(const Scenario& s) : m_s(s) {}

public Q_SLOTS:
    QStringList ListEnrolledFingers(const QString& user)
    {
        log(QStringLiteral("ListEnrolledFingers ") + user);
        if (m_s.fingers.isEmpty())
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"), QStringLiteral("None"));
        return m_s.fingers;
    }
    void Claim(const QString& user)
    {
        log(QStringLiteral("Claim ") + user);
        // The flag does not record who claimed, so a second Claim before a Release is refused even
        // from the same client.
        if (m_claimed)
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse"), QStringLiteral("Claimed"));
        m_claimed = true;
    }
    void Release()
    {
        log(QStringLiteral("Release"));
        m_claimed = false;
    }
    void VerifyStart(const QString& finger)
    {
        log(QStringLiteral("VerifyStart ") + finger);
        if (!m_claimed) {
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.ClaimDevice"), QStringLiteral("Not claimed"));
            // Needed in addition to the error, or the timers below would still send a result for a
            // reader nobody claimed.
            return;
        }
        const QString o = m_s.outcome;
        if (o == QLatin1String("vanish")) {
            // The delay lets the reply to VerifyStart go out before the process ends and its name
            // leaves the bus.
            QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
        } else if (o == QLatin1String("match")) {
            QTimer::singleShot(50, this, [this] { status(QStringLiteral("verify-match"), true); });
        } else if (o == QLatin1String("no-match")) {
            QTimer::singleShot(50, this, [this] { status(QStringLiteral("verify-no-match"), true); });
        } else if (o == QLatin1String("retry-then-match")) {
            // Two signals: at 50 ms a retry with done false, so the verification goes on, and at
            // 100 ms the match with done true.
            QTimer::singleShot(50, this, [this] { status(QStringLiteral("verify-retry-scan"), false); });
            QTimer::singleShot(100, this, [this] { status(QStringLiteral("verify-match"), true); });
        }
    }
    void VerifyStop() { log(QStringLiteral("VerifyStop")); }

private:
    void status(const QString& result, bool done)
    {
        // Built by hand because the class declares no Qt signal; the arguments are a string and a
        // boolean, in that order.
        QDBusMessage m = QDBusMessage::createSignal(kDevicePath, QStringLiteral("net.reactivated.Fprint.Device"),
                                                    QStringLiteral("VerifyStatus"));
        m << result << done;
        m_bus->send(m);
    }

public:
    // Not owned: it points to main()'s connection, and is set before the object is registered, so
    // no call can arrive while it is null.
    QDBusConnection* m_bus = nullptr;

private:
    const Scenario& m_s;
    bool m_claimed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("bus"), QStringLiteral("address"));
    const QCommandLineOption fingers(QStringLiteral("fingers"), QStringLiteral("fingers"), QStringLiteral("list"));
    const QCommandLineOption outcome(QStringLiteral("outcome"), QStringLiteral("result"), QStringLiteral("outcome"),
                                     QStringLiteral("match"));
    const QCommandLineOption noDevice(QStringLiteral("no-device"), QStringLiteral("no reader"));
    parser.addOptions({address, fingers, outcome, noDevice});
    parser.process(app);

    Scenario s;
    // Skipping empty parts matters when --fingers is absent: splitting an empty text would
    // otherwise give one empty name, and ListEnrolledFingers would not report that none are
    // enrolled.
    s.fingers = parser.value(fingers).split(QLatin1Char(','), Qt::SkipEmptyParts);
    s.outcome = parser.value(outcome);
    s.device = !parser.isSet(noDevice);

    QDBusConnection bus = QDBusConnection::connectToBus(parser.value(address), QStringLiteral("fake-fprintd"));
    // Declared after the Scenario they refer to, so they are destroyed before it.
    Manager manager(s);
    Device device(s);
    device.m_bus = &bus;
    // The chain stops at the first failure and takes the service name last, so a client that sees
    // the name finds both objects in place.
    if (!bus.isConnected()
        || !bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Manager"), &manager,
                               QDBusConnection::ExportAllSlots)
        || !bus.registerObject(kDevicePath, &device, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("net.reactivated.Fprint"))) {
        // FakeReader looks for this text too, so it stops waiting at once when the start fails.
        log(QStringLiteral("cannot serve on the bus"));
        return 1;
    }
    log(QStringLiteral("ready"));
    return app.exec();
}

#include "FakeFprintd.moc"
