// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>

#include "LoopbackHttp.h"
#include "Sandbox.h"
#include "base/AppInfo.h"
#include "settings/BuildSettings.h"
#include "settings/Feedback.h"
#include "settings/FeedbackKind.h"
#include "settings/Settings.h"

// Readable failure output for the optional texts compared below.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// %1 takes the contact address. This is the answer for replies without a known error code.
const QString kContactText = QStringLiteral("No se pudo enviar ahora. Escríbenos a %1.");
// Expected from two sources: the local check of the history, and a too_soon reply from the
// endpoint. The daily text below is likewise shared with the limit reply.
const QString kMinute = QStringLiteral("Espera un minuto antes de enviar otro mensaje.");
const QString kDaily = QStringLiteral("Ya enviaste el máximo de mensajes por hoy. Inténtalo mañana.");
const QString kConnection = QStringLiteral("No se pudo conectar. Revisa tu conexión a internet e inténtalo de nuevo.");

// The endpoint variable for the length of one test.
class EndpointVariable
{
public:
    // The environment belongs to the whole process, so only one of these should exist at a time.
    // Feedback::url() has to read the variable on each call for this to take effect.
    explicit EndpointVariable(const QString& value) { qputenv("QUORVANTEL_FEEDBACK_URL", value.toUtf8()); }
    // Runs on an early return from a failed ASSERT as well, so the address does not leak into the
    // next test. It removes the variable and does not restore an earlier value.
    ~EndpointVariable() { qunsetenv("QUORVANTEL_FEEDBACK_URL"); }
};

// Sends and turns the event loop (which serves the loopback endpoint) until
// the answer is there.
std::optional<QString> sendAndWait(FeedbackKind kind, const QString& message, const QString& email)
{
    QFuture<std::optional<QString>> f = Feedback::send(kind, message, email);
    EXPECT_TRUE(waitFor([&f] { return f.isFinished(); }, 30000));
    // result() on an unfinished future would block this thread, and with it the event loop that
    // serves the endpoint. The substitute has to be a text, because an empty optional means the
    // message was accepted.
    return f.isFinished() ? f.result() : std::optional<QString>(QStringLiteral("(no answer)"));
}

class FeedbackSend : public ::testing::Test
{
protected:
    // Clears what earlier tests stored: the dates of accepted messages, and the install id, so
    // that a test can watch a new one being made.
    void SetUp() override
    {
        ASSERT_TRUE(Feedback::setHistory({}));
        ASSERT_TRUE(Settings::shared().setStored(SettingKey::feedbackInstall, QVariant()));
    }
    // GoogleTest builds a new fixture for each test, so the list of received requests starts empty
    // every time.
    LoopbackHttp server;
};

} // namespace

TEST(FeedbackKind, RawValuesLabelsAndOrder)
{
    const QList<FeedbackKind> kinds = FeedbackKinds::all();
    ASSERT_EQ(kinds, (QList<FeedbackKind>{FeedbackKind::bug, FeedbackKind::idea, FeedbackKind::other}));
    const QStringList raw = {QStringLiteral("bug"), QStringLiteral("idea"), QStringLiteral("other")};
    const QStringList labels = {QStringLiteral("Un fallo"), QStringLiteral("Una idea de mejora"),
                                QStringLiteral("Otra cosa")};
    // The three lists run in parallel by index. A new kind needs an entry in each and a higher
    // bound here; the ASSERT above stops the test before a shorter list could be indexed past its
    // end.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FeedbackKinds::rawValue(kinds[i]), raw[i]);
        EXPECT_EQ(FeedbackKinds::label(kinds[i]), labels[i]);
        EXPECT_EQ(FeedbackKinds::fromRawValue(raw[i]), kinds[i]);
    }
    // Raw values are matched with their case, and an unknown or empty one gives no kind instead of
    // falling back to other.
    EXPECT_EQ(FeedbackKinds::fromRawValue(QStringLiteral("Bug")), std::nullopt);
    EXPECT_EQ(FeedbackKinds::fromRawValue(QString()), std::nullopt);
}

TEST(FeedbackLimits, WaitReasonTable)
{
    // A fixed moment handed to waitReason, so the rows do not depend on the clock.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00.000Z"), Qt::ISODateWithMs);
    // Whole milliseconds before now: ago(60) is exactly 60,000 ms back, which the rows on the edge
    // of a limit rely on.
    auto ago = [&now](double seconds) { return now.addMSecs(qint64(-seconds * 1000)); };
    struct Row
    {
        const char* what;
        QList<QDateTime> history;
        std::optional<QString> reason;
    };
    // Both limits exclude their end: a date exactly 60 s old no longer blocks, and one exactly
    // 86,400 s old no longer counts towards the three of the day. When both limits apply, the
    // daily text wins, as with dates 7200, 3600 and 5 s old. A date after now counts as less than
    // a minute old.
    const Row rows[] = {
        {"empty history", {}, std::nullopt},
        {"one 10 s ago", {ago(10)}, kMinute},
        {"one 59.999 s ago", {ago(59.999)}, kMinute},
        {"one exactly 60 s ago", {ago(60)}, std::nullopt},
        {"one 88 s ago", {ago(88)}, std::nullopt},
        {"one 90 s ago", {ago(90)}, std::nullopt},
        {"three 1, 2, 3 h ago", {ago(3 * 3600), ago(2 * 3600), ago(3600)}, kDaily},
        {"three 25 h ago", {ago(25 * 3600 + 3), ago(25 * 3600 + 2), ago(25 * 3600 + 1)}, std::nullopt},
        {"three 90,001-90,003 s ago", {ago(90003), ago(90002), ago(90001)}, std::nullopt},
        {"two in the day, one exactly 24 h ago", {ago(86400), ago(7200), ago(3600)}, std::nullopt},
        {"three in the day, the latest 5 s ago", {ago(7200), ago(3600), ago(5)}, kDaily},
        // The greatest date counts, not the last one in the list.
        {"latest recent date first in the list", {ago(5), ago(3600)}, kMinute},
        {"a date after now", {now.addSecs(30)}, kMinute},
        {"a day-old date beside a recent one", {ago(90000), ago(30)}, kMinute},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Feedback::waitReason(r.history, now), r.reason) << r.what;
}

TEST(FeedbackLimits, ValidEmailTable)
{
    struct Row
    {
        QString text;
        bool valid;
    };
    // An empty address is valid because giving one is optional. The whole text has to match, so
    // even a single trailing line break is refused, which a regular expression ending in a plain $
    // would let through. The last part needs at least two letters and no digit, so .e and .es1
    // both fail.
    const Row rows[] = {
        {QString(), true},
        {QStringLiteral("ana.perez@ejemplo.es"), true},
        {QStringLiteral("a+b_c%d-e@sub.dominio.com"), true},
        {QStringLiteral("ana@ejemplo.es\r\nBcc: otro@ejemplo.es"), false},
        {QStringLiteral("ana@ejemplo.es\n"), false},
        {QStringLiteral("ana perez@ejemplo.es"), false},
        {QStringLiteral(" ana@ejemplo.es"), false},
        {QStringLiteral("ana@ejemplo.e"), false},
        {QStringLiteral("ana@ejemplo"), false},
        {QStringLiteral("@ejemplo.es"), false},
        {QStringLiteral("ana@ejemplo.es1"), false},
        {QStringLiteral("añá@ejemplo.es"), false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Feedback::validEmail(r.text), r.valid) << r.text.toStdString();
}

TEST(FeedbackLimits, HistoryKeepsTheLastThreeAndIgnoresOtherValues)
{
    const QDateTime t = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00.000Z"), Qt::ISODateWithMs);
    // Four dates go in and the oldest, t, is dropped; the rest keep their order.
    ASSERT_TRUE(Feedback::setHistory({t, t.addSecs(1), t.addSecs(2), t.addSecs(3)}));
    EXPECT_EQ(Feedback::history(), (QList<QDateTime>{t.addSecs(1), t.addSecs(2), t.addSecs(3)}));

    // One wrong element discards the whole list: t is a proper date, yet the history comes back
    // empty, not with t alone.
    EXPECT_TRUE(Settings::shared().setStored(SettingKey::feedbackSent,
                                             QVariantList{QVariant(t), QVariant(QStringLiteral("x"))}));
    EXPECT_TRUE(Feedback::history().isEmpty());
    // A single text where a list belongs is also read as no history.
    EXPECT_TRUE(Settings::shared().setStored(SettingKey::feedbackSent, QStringLiteral("2026-03-10")));
    EXPECT_TRUE(Feedback::history().isEmpty());
}

TEST(FeedbackLimits, SystemVersionHasThreeNumbers)
{
    // All three parts are required, so 15.2 would fail where 15.2.0 passes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(Feedback::systemVersion()).hasMatch())
        << Feedback::systemVersion().toStdString();
}

TEST(FeedbackEndpoint, OnlyALoopbackAddressReplacesTheBuiltInOne)
{
    const QUrl builtIn = BuildSettings::feedbackEndpoint();
    EXPECT_EQ(builtIn.scheme(), QStringLiteral("https"));
    EXPECT_EQ(builtIn.path(), QStringLiteral("/v1/feedback"));
    // Holds only while the variable is unset, so this comes before the rows that set it.
    EXPECT_EQ(Feedback::url(), builtIn);

    struct Row
    {
        QString value;
        bool used;
    };
    // The host has to be exactly 127.0.0.1. Scheme, port, path and query are free and are kept as
    // given, so even the ftp row is used. The name localhost is not accepted, and
    // 127.0.0.1.ejemplo.com shows that comparing only the start of the host would not do.
    const Row rows[] = {
        {QStringLiteral("http://127.0.0.1:8123/recibir"), true},
        {QStringLiteral("https://127.0.0.1/v1/feedback?x=1"), true},
        {QStringLiteral("ftp://127.0.0.1:21/a"), true},
        {QStringLiteral("http://localhost:8123/v1/feedback"), false},
        {QStringLiteral("https://ejemplo.com/v1/feedback"), false},
        {QStringLiteral("http://127.0.0.1.ejemplo.com/"), false},
        {QStringLiteral("no es una dirección"), false},
        {QStringLiteral(""), false},
    };
    for (const Row& r : rows) {
        // Lives for one round, so each row starts with the variable unset.
        EndpointVariable v(r.value);
        EXPECT_EQ(Feedback::url(), r.used ? QUrl(r.value) : builtIn) << r.value.toStdString();
    }
}

TEST_F(FeedbackSend, AcceptedRequestCarriesExactlyTheSevenValues)
{
    EndpointVariable v(server.url(QStringLiteral("/prueba/v1/feedback")));
    // With status 200 the body does not matter: text that is not JSON still counts as accepted.
    server.setReply(200, "no es JSON");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(sendAndWait(FeedbackKind::idea, QStringLiteral("Una idea: “ordenar” por fecha 🙂"),
                          QStringLiteral("ana@ejemplo.es")),
              std::nullopt);

    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttp::Request& r = server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/prueba/v1/feedback");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // Written without extra white space.
    EXPECT_EQ(r.body, QJsonDocument(o).toJson(QJsonDocument::Compact));
    // QJsonObject returns its keys in alphabetical order, so the list is written that way.
    // Comparing it whole makes an additional value fail as well as a missing one.
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("email"), QStringLiteral("install"), QStringLiteral("kind"),
                                     QStringLiteral("lang"), QStringLiteral("message"), QStringLiteral("os"),
                                     QStringLiteral("version")}));
    for (auto it = o.begin(); it != o.end(); ++it)
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
    EXPECT_EQ(o.value(QLatin1String("kind")).toString(), QStringLiteral("idea"));
    EXPECT_EQ(o.value(QLatin1String("message")).toString(), QStringLiteral("Una idea: “ordenar” por fecha 🙂"));
    EXPECT_EQ(o.value(QLatin1String("email")).toString(), QStringLiteral("ana@ejemplo.es"));
    EXPECT_EQ(o.value(QLatin1String("version")).toString(), AppInfo::version());
    EXPECT_EQ(o.value(QLatin1String("os")).toString(), Feedback::systemVersion());
    // The first language of the system's list, or a question mark when the list is empty.
    EXPECT_EQ(o.value(QLatin1String("lang")).toString(), QLocale::system().uiLanguages().value(0, QStringLiteral("?")));
    const QString install = o.value(QLatin1String("install")).toString();
    // A UUID in capitals without braces. QUuid::toString() gives small letters and braces by
    // default, which would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(install)
                    .hasMatch())
        << install.toStdString();
    EXPECT_EQ(Settings::shared().feedbackInstall(), install);

    const QList<QDateTime> history = Feedback::history();
    ASSERT_EQ(history.size(), 1);
    // The recorded time may lie up to one millisecond before the moment noted at the start.
    EXPECT_GE(history.first(), before.addMSecs(-1));
    EXPECT_LE(history.first(), QDateTime::currentDateTimeUtc());
    // The stored value is what another process reads too.
    Settings other(Settings::defaultFilePath());
    EXPECT_EQ(other.feedbackSent(), history);
}

TEST_F(FeedbackSend, FourAcceptedSendsKeepTheLastThreeAndOneInstallId)
{
    EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
    server.setReply(200, {});
    // All four go out within moments and all four are expected to arrive, so send() does not apply
    // the limits of waitReason() itself. A caller has to ask for the reason first.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sendAndWait(FeedbackKind::bug, QStringLiteral("Mensaje número %1").arg(i), QString()), std::nullopt);
    ASSERT_EQ(server.requests().size(), 4);
    const QString install =
        QJsonDocument::fromJson(server.requests().first().body).object().value(QLatin1String("install")).toString();
    for (const LoopbackHttp::Request& r : server.requests()) {
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        EXPECT_EQ(o.value(QLatin1String("install")).toString(), install);
        EXPECT_EQ(o.value(QLatin1String("email")).toString(), QString());
    }
    const QList<QDateTime> history = Feedback::history();
    ASSERT_EQ(history.size(), 3);
    // Oldest first. Equal dates are allowed because two sends can finish within the same
    // millisecond.
    EXPECT_LE(history[0], history[1]);
    EXPECT_LE(history[1], history[2]);
}

TEST_F(FeedbackSend, RepliesThatAreNotAcceptedRecordNothing)
{
    EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
    const QString contact = kContactText.arg(BuildSettings::contactEmail());
    struct Row
    {
        int status;
        QByteArray body;
        QString text;
    };
    // The error code in the body decides before the status does: duplicate gives its own text with
    // 409 and with 201 alike. Codes are matched with their case, so TOO_SOON is unknown. An
    // unknown code, a number, an array, HTML or an empty body all lead to the contact text, even
    // with 201 or 204.
    const Row rows[] = {
        {201, {}, contact},
        {204, {}, contact},
        {429, R"({"error":"too_soon"})", kMinute},
        {429, R"({"error":"TOO_SOON"})", contact},
        {429, R"({"error":"limit"})", kDaily},
        {409, R"({"error":"duplicate"})", QStringLiteral("Ese mensaje ya lo recibimos. Gracias.")},
        {400, R"({"error":"email","detail":1})", QStringLiteral("Revisa el correo: no parece válido.")},
        {400, R"({"error":"otro"})", contact},
        {400, R"({"error":1})", contact},
        {400, R"(["error","limit"])", contact},
        {500, "<html>fallo</html>", contact},
        {201, R"({"error":"duplicate"})", QStringLiteral("Ese mensaje ya lo recibimos. Gracias.")},
        {302, {}, contact},
    };
    for (const Row& r : rows) {
        server.setReply(r.status, r.body);
        EXPECT_EQ(sendAndWait(FeedbackKind::other, QStringLiteral("Hola, esto es una prueba"), QString()), r.text)
            << r.status << " " << r.body.toStdString();
    }
    // Looked at once after the loop: a date recorded for any of the 13 replies would still be
    // there.
    EXPECT_TRUE(Feedback::history().isEmpty());
    // The identifier was made on the first attempt and stays.
    EXPECT_FALSE(Settings::shared().feedbackInstall().isEmpty());
}

TEST_F(FeedbackSend, ConnectionFailuresGiveTheConnectionText)
{
    // A port nobody listens on: reserve one, then close it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Port 0 let the system pick a free one. It has to be read before close(), after which
    // serverPort() returns 0.
    const quint16 closed = probe.serverPort();
    probe.close();
    {
        // The block ends the life of this variable before the next one is set; otherwise its
        // destructor would unset the address of the second.
        EndpointVariable v(QStringLiteral("http://127.0.0.1:%1/v1/feedback").arg(closed));
        EXPECT_EQ(sendAndWait(FeedbackKind::bug, QStringLiteral("Sin servidor"), QString()), kConnection);
    }
    {
        EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
        server.setMode(LoopbackHttp::Mode::closeAtOnce);
        EXPECT_EQ(sendAndWait(FeedbackKind::bug, QStringLiteral("Se corta la conexión"), QString()), kConnection);
        // Qt's HTTP layer sends a request once more when the connection
        // closes before the first byte of a reply; the endpoint tells a
        // repeated message apart ("duplicate").
        EXPECT_GE(server.requests().size(), 1);
        EXPECT_LE(server.requests().size(), 3);
    }
    EXPECT_TRUE(Feedback::history().isEmpty());
    // The id is stored even though neither attempt reached an accepted reply.
    EXPECT_FALSE(Settings::shared().feedbackInstall().isEmpty());
}

TEST_F(FeedbackSend, AnExistingInstallIdIsReused)
{
    // Stored before the send and expected in the request character for character, so an id is made
    // only when none is there.
    EXPECT_TRUE(Settings::shared().setText(SettingKey::feedbackInstall,
                                           QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
    server.setReply(200, {});
    EXPECT_EQ(sendAndWait(FeedbackKind::bug, QStringLiteral("Con identificador"), QString()), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().first().body).object().value(QLatin1String("install")),
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
}

TEST_F(FeedbackSend, SendsAtOnceAreAllRecorded)
{
    EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
    server.setReply(200, {});
    QList<QFuture<std::optional<QString>>> sends;
    // All three start before the event loop turns, so they overlap. Each has to add its date to
    // the history as it stands when its reply arrives; writing back a list read at the start would
    // leave one date instead of three.
    for (int i = 0; i < 3; ++i)
        sends.append(Feedback::send(FeedbackKind::idea, QStringLiteral("A la vez %1").arg(i), QString()));
    // Stops the test if a send is still open, because result() below would block the thread that
    // has to serve it.
    ASSERT_TRUE(waitFor(
        [&sends] { return std::all_of(sends.begin(), sends.end(), [](const auto& f) { return f.isFinished(); }); },
        30000));
    for (const auto& f : sends)
        EXPECT_EQ(f.result(), std::nullopt);
    EXPECT_EQ(Feedback::history().size(), 3);
}

TEST_F(FeedbackSend, AnEndpointThatNeverAnswersTimesOut)
{
    EndpointVariable v(server.url(QStringLiteral("/v1/feedback")));
    server.setMode(LoopbackHttp::Mode::neverAnswer);
    QFuture<std::optional<QString>> f = Feedback::send(FeedbackKind::bug, QStringLiteral("Sin respuesta"), QString());
    // Waits 30 s longer than the request's own limit, so it is that limit which ends the send and
    // not the patience of the test. The test takes about as long as requestTimeoutMs.
    ASSERT_TRUE(waitFor([&f] { return f.isFinished(); }, Feedback::requestTimeoutMs + 30000));
    // Running out of time gives the same text as a refused or dropped connection.
    EXPECT_EQ(f.result(), kConnection);
    EXPECT_TRUE(Feedback::history().isEmpty());
}
