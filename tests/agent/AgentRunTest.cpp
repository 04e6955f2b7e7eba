// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "agent/AgentRules.h"
#include "Sandbox.h"

namespace {

const QString kMask = QString(6, QChar(0x2022));
const QString kCut = QStringLiteral("\n[salida recortada]");

AgentRequest shell(const QString& script, QStringList args = {})
{
    AgentRequest r;
    r.command = QStringLiteral("run");
    r.item = QStringLiteral("GitHub");
    r.envName = QStringLiteral("TOK");
    r.argv = QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh")} + args;
    r.cwd = Sandbox::current().root();
    return r;
}

AgentReply runShell(const AgentRequest& r, const QString& secret, double timeout = 30)
{
    return AgentRules::run(r, QStringLiteral("/bin/sh"), secret, timeout);
}

QString b64(const QString& s, bool pad = true)
{
    QByteArray b = s.toUtf8().toBase64();
    if (!pad)
        b.replace("=", "");
    return QString::fromLatin1(b);
}

} // namespace

TEST(AgentRun, RedactMasksTheSecretInItsCommonForms)
{
    const QString secret = QStringLiteral("abcdefg");
    const QString hex = QString::fromLatin1(secret.toUtf8().toHex());
    const struct
    {
        QString secret;
        QString shown;
        QString expected;
    } cases[] = {
        {secret, QStringLiteral("token=abcdefg;"), QStringLiteral("token=") + kMask + u';'},
        {secret, b64(secret), kMask},
        {secret, b64(secret, false) + u'.', kMask + u'.'},
        {secret, hex + u' ' + hex.toUpper(), kMask + u' ' + kMask},
        // Base64 of something that starts with the secret: its whole groups.
        {secret, QString::fromLatin1(QByteArray("abcdefXYZ").toBase64()), kMask + QStringLiteral("WFla")},
        {QStringLiteral("p@ss w\"rd!"), QStringLiteral("u=p%40ss%20w%22rd%21&p@ss w\"rd!"),
         QStringLiteral("u=") + kMask + u'&' + kMask},
        {QStringLiteral("clave ñ"), QStringLiteral("clave%20ñ"), kMask},
        {QStringLiteral("x\uFEFFy-😀-é"), QStringLiteral("<x%EF%BB%BFy%2D%F0%9F%98%80%2Dé>"), u'<' + kMask + u'>'},
        {QStringLiteral("primera-linea\nsegunda"), QStringLiteral("[primera-linea] [segunda]"),
         u'[' + kMask + QStringLiteral("] [") + kMask + u']'},
        {QStringLiteral("corta\r\nlínea-larga"), QStringLiteral("corta línea-larga"), QStringLiteral("corta ") + kMask},
        {QStringLiteral("secret-en-dos"), QStringLiteral("secret-en-dossecret-en-dos"), kMask + kMask},
        {QStringLiteral("Secreto"), QStringLiteral("secreto SECRETO"), QStringLiteral("secreto SECRETO")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRules::redact(c.shown.toUtf8(), c.secret), c.expected) << c.shown.toStdString();

    // A 6-byte secret: its Base64 prefix form is 8 characters long.
    EXPECT_EQ(QByteArray("abcdefZZZ").toBase64(), QByteArray("YWJjZGVmWlpa"));
    EXPECT_EQ(AgentRules::redact("YWJjZGVmWlpa", QStringLiteral("abcdef")), kMask + QStringLiteral("Wlpa"));
    // Invalid UTF-8 shows a replacement character and is still masked.
    EXPECT_EQ(AgentRules::redact(QByteArray(QByteArray("\xff") + "abcdefg" + QByteArray("\xe2\x82")), secret),
              QChar(0xFFFD) + kMask + QChar(0xFFFD));
    // One replacement per ill-formed part, valid characters of every length.
    const struct
    {
        QByteArray bytes;
        QString text;
    } decoding[] = {
        {QByteArray("a\xe2\x82"
                    "b"),
         QStringLiteral("a\uFFFD"
                        "b")},
        {QByteArray("\xc0\xaf"), QStringLiteral("\uFFFD\uFFFD")},
        {QByteArray("\xed\xa0\x80"), QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {QByteArray("\xf0\x9f\x98"), QStringLiteral("\uFFFD")},
        {QByteArray("\xf4\x90\x80\x80"), QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {QByteArray("\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80"), QStringLiteral("ñ€😀")},
        {QByteArray("\x80x"), QStringLiteral("\uFFFDx")},
    };
    for (const auto& d : decoding)
        EXPECT_EQ(AgentRules::redact(d.bytes, QStringLiteral("no-esta")), d.text) << d.bytes.toHex().toStdString();
}

TEST(AgentRun, ProgramGetsTheSecretInItsVariableAndItsOutputIsMasked)
{
    const QString secret = QStringLiteral("ghp_Secreto 'de' prueba");
    AgentRequest r = shell(QStringLiteral("printf '%s\\n' \"$TOK\"; printf 'len=%s\\n' \"${#TOK}\"; "
                                          "printf '%s\\n' \"${CLAUDE_CODE_FORCE_SESSION_PERSISTENCE-ausente}\"; pwd; "
                                          "printf '%s|%s\\n' \"$1\" \"$2\" >&2; exit 3"),
                           {b64(secret), QString::fromLatin1(secret.toUtf8().toHex().toUpper())});
    const AgentReply reply = runShell(r, secret);
    EXPECT_EQ(reply.status, 3);
    EXPECT_FALSE(reply.error.has_value());
    EXPECT_FALSE(reply.items.has_value());
    EXPECT_EQ(reply.out, kMask + QStringLiteral("\nlen=23\nausente\n") + Sandbox::current().root() + u'\n');
    EXPECT_EQ(reply.err, kMask + u'|' + kMask + u'\n');
    EXPECT_FALSE(reply.out.contains(QLatin1String("Secreto")));
}

TEST(AgentRun, ArgumentsReachTheProgramWithoutAShell)
{
    AgentRequest r;
    r.command = QStringLiteral("run");
    r.item = QStringLiteral("x");
    r.stdin = true;
    r.argv = {QStringLiteral("printf"), QStringLiteral("%s|%s\\n"), QStringLiteral("$(touch hecho) *"),
              QStringLiteral("a;b")};
    r.cwd = Sandbox::current().root();
    const std::optional<QString> printf = AgentRules::executable(QStringLiteral("printf"), r.cwd);
    ASSERT_TRUE(printf);
    const AgentReply reply = AgentRules::run(r, *printf, QStringLiteral("no-aparece"), 30);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.out, QStringLiteral("$(touch hecho) *|a;b\n"));
    EXPECT_FALSE(QFile::exists(r.cwd + QLatin1String("/hecho")));
}

TEST(AgentRun, SecretOnStandardInputFollowedByOneLineFeed)
{
    const QString secret = QStringLiteral("clave-por-stdin");
    const QString file = Sandbox::current().root() + QLatin1String("/entrada");
    AgentRequest r = shell(QStringLiteral("cat > \"$1\"; printf '%s' \"${TOK-sin-variable}\""), {file});
    r.envName.reset();
    r.stdin = true;
    AgentReply reply = runShell(r, secret);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.out, QStringLiteral("sin-variable"));
    EXPECT_EQ(readFile(file), secret.toUtf8() + '\n');

    // Without --stdin the program reads end of file at once.
    r = shell(QStringLiteral("wc -c"));
    reply = runShell(r, secret);
    EXPECT_EQ(reply.out.trimmed(), QStringLiteral("0"));

    // A program that never reads its input: the write fails quietly.
    r = shell(QStringLiteral("exec 0<&-; exit 0"));
    r.envName.reset();
    r.stdin = true;
    reply = runShell(r, QString(100000, u'k'));
    EXPECT_EQ(reply.status, 0);
}

TEST(AgentRun, StatusOfSignalsTimeOutsAndLaunchFailures)
{
    AgentReply reply = runShell(shell(QStringLiteral("kill -TERM $$")), QStringLiteral("secreto"));
    EXPECT_EQ(reply.status, 15);
    EXPECT_FALSE(reply.error.has_value());

    reply = runShell(shell(QStringLiteral("printf 'antes %s\\n' \"$TOK\"; sleep 20; echo despues")),
                     QStringLiteral("secreto"), 0.3);
    EXPECT_EQ(reply.status, 124);
    EXPECT_EQ(reply.error, QStringLiteral("El programa tardó demasiado y se detuvo."));
    EXPECT_EQ(reply.out, QStringLiteral("antes ") + kMask + u'\n');

    const QString launchFailed = QStringLiteral("No se pudo ejecutar el programa.");
    AgentRequest r = shell(QStringLiteral("echo hola"));
    reply =
        AgentRules::run(r, Sandbox::current().root() + QLatin1String("/desaparecido"), QStringLiteral("secreto"), 30);
    EXPECT_EQ(reply, AgentReply::refusal(launchFailed));

    r.cwd = Sandbox::current().root() + QLatin1String("/carpeta-borrada");
    reply = runShell(r, QStringLiteral("secreto"));
    EXPECT_EQ(reply, AgentReply::refusal(launchFailed));
    r.cwd.clear();
    EXPECT_EQ(runShell(r, QStringLiteral("secreto")), AgentReply::refusal(launchFailed));

    // A descendant that keeps the output open does not hold the reply.
    reply = runShell(shell(QStringLiteral("(sleep 30 &); echo listo")), QStringLiteral("secreto"));
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.out, QStringLiteral("listo\n"));
}

TEST(AgentRun, LongOutputIsCappedCutAndMarked)
{
    const QString secret = QStringLiteral("secreto");
    AgentReply reply = runShell(shell(QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' a; "
                                                     "head -c 70000 /dev/zero | tr '\\0' b >&2")),
                                secret);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.out, QString(60000, u'a') + kCut);
    EXPECT_EQ(reply.err, QString(60000, u'b') + kCut);

    // Characters, not bytes: 30,000 lines of "é" are exactly 60,000.
    reply = runShell(shell(QStringLiteral("yes é | head -n 30000")), secret);
    EXPECT_EQ(reply.out.size(), 60000);
    EXPECT_FALSE(reply.out.endsWith(kCut));
    reply = runShell(shell(QStringLiteral("yes é | head -n 30000; printf x")), secret);
    EXPECT_EQ(reply.out.size(), 60000 + kCut.size());
    EXPECT_TRUE(reply.out.endsWith(QStringLiteral("é\n") + kCut));

    // One character with a great many combining marks: the reply still fits.
    reply = runShell(shell(QStringLiteral("printf a; yes \"$(printf '\\314\\201')\" | head -n 200000 | tr -d '\\n'")),
                     secret);
    EXPECT_EQ(reply.out.size(), 150000 + kCut.size());
    EXPECT_TRUE(reply.out.startsWith(QStringLiteral("a\u0301\u0301")));
    EXPECT_TRUE(reply.out.endsWith(kCut));
    EXPECT_LT(AgentReplies::encode(reply).size(), 1000000);

    // Masked before it is cut.
    reply = runShell(shell(QStringLiteral("yes \"$TOK\" | head -n 100000")), secret);
    EXPECT_TRUE(reply.out.endsWith(kCut));
    EXPECT_FALSE(reply.out.contains(QLatin1String("secr")));
}
