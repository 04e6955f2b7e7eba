// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentRules.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

#include "base/L10n.h"
#include "base/Spawn.h"
#include "base/Text.h"
#include "catalogue/CleanEnv.h"

namespace {

// Bytes kept per output stream. One more is read so that a stream that went
// past the cap is told apart from one that just reached it.
constexpr qsizetype kStreamCap = 2000000;
// Dropped from the end of a capped stream: a secret cut in two by the cap
// would otherwise show its first part unmasked.
constexpr qsizetype kCappedTail = 4096;
constexpr qsizetype kShownCharacters = 60000;
// UTF-16 units kept per stream: at most 6 bytes each in the reply's JSON
// (a control character as \uXXXX), so both streams stay well inside the
// command's 2,000,000-byte reply limit. Ordinary text never reaches it.
constexpr qsizetype kShownUnits = 150000;
constexpr int kTimedOutStatus = 124;
constexpr int kLaunchFailedStatus = 1;
// How long the output of a descendant that keeps a pipe open is waited for.
constexpr int kOutputWaitMs = 1000;
// How long a program stopped at its time limit has to clean up (SIGTERM to
// its group) before it is killed.
constexpr int kTerminateGraceMs = 2000;

// UTF-8 with every ill-formed part replaced by one U+FFFD per maximal
// subpart (the Unicode recommendation): a stream cut inside a character
// shows one replacement character, not one per byte as QString::fromUtf8
// gives.
QString decodeUtf8(QByteArrayView data)
{
    QString out;
    out.reserve(data.size());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            out.append(QChar(char16_t(b0)));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            const unsigned char lower = k == 0 ? lo : 0x80;
            const unsigned char upper = k == 0 ? hi : 0xBF;
            if (j >= n || p[j] < lower || p[j] > upper) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (ok) {
            if (QChar::requiresSurrogates(cp)) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                out.append(QChar(char16_t(cp)));
            }
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
        }
        i = j;
    }
    return out;
}

const QString& mask()
{
    static const QString m = QString(6, QChar(0x2022));
    return m;
}

// Every character outside letters, marks and digits of any script as "%XX"
// per UTF-8 byte; nothing for a text that is not valid Unicode.
std::optional<QString> percentEncoded(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return std::nullopt;
        }
        const QChar::Category cat = QChar::category(c);
        const bool keep = QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing
                          || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        // Not QString::fromUcs4: it takes a U+FEFF for a byte-order mark and
        // drops it.
        QString one;
        if (QChar::requiresSurrogates(c)) {
            one.append(QChar(QChar::highSurrogate(c)));
            one.append(QChar(QChar::lowSurrogate(c)));
        } else {
            one.append(QChar(char16_t(c)));
        }
        if (keep) {
            out.append(one);
            continue;
        }
        const QByteArray bytes = one.toUtf8();
        for (const char b : bytes)
            out.append(u'%' + QString::asprintf("%02X", unsigned(static_cast<unsigned char>(b))));
    }
    return out;
}

// The forms in which a program could easily have printed the secret.
QStringList maskedForms(const QString& secret)
{
    const QByteArray bytes = secret.toUtf8();
    QStringList forms;
    forms.append(secret);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    forms.append(base64);
    const QString hex = QString::fromLatin1(bytes.toHex());
    forms.append(hex);
    forms.append(hex.toUpper());
    forms.append(QString(base64).remove(u'='));
    // The Base64 of the whole groups of three bytes is also the start of the
    // Base64 of anything that begins with the secret.
    const QString prefix = QString::fromLatin1(bytes.first(bytes.size() / 3 * 3).toBase64());
    if (prefix.size() >= 8)
        forms.append(prefix);
    if (const std::optional<QString> percent = percentEncoded(secret))
        forms.append(*percent);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\v\f\r\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = secret.split(lineBreak, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (Text::longerThan(line, 5))
            forms.append(line);
    }
    forms.removeDuplicates();
    forms.removeAll(QString());
    // Longest first, so that a longer form is masked before a shorter one
    // inside it.
    QList<std::pair<qsizetype, QString>> byLength;
    byLength.reserve(forms.size());
    for (const QString& f : std::as_const(forms))
        byLength.append({Text::graphemeCount(f), f});
    std::stable_sort(byLength.begin(), byLength.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList sorted;
    sorted.reserve(byLength.size());
    for (const auto& [length, form] : std::as_const(byLength))
        sorted.append(form);
    return sorted;
}

// The text of one captured stream: masked, at most 60,000 characters, with
// the cut mark when it was shortened or capped.
QString streamText(const QByteArray& data, const QString& secret)
{
    const bool full = data.size() > kStreamCap;
    const QByteArrayView shown = full ? QByteArrayView(data).chopped(kCappedTail) : QByteArrayView(data);
    QString text = AgentRules::redact(shown, secret);
    bool cut = full;
    if (Text::longerThan(text, kShownCharacters)) {
        text = Text::graphemePrefix(text, kShownCharacters);
        cut = true;
    }
    // A character may hold any number of combining marks, so the character
    // limit alone does not bound the reply: without this a program could
    // make it larger than the command accepts, and the agent would get no
    // answer at all.
    if (text.size() > kShownUnits) {
        qsizetype end = kShownUnits;
        if (text.at(end - 1).isHighSurrogate())
            --end;
        text.truncate(end);
        cut = true;
    }
    if (cut)
        text += u'\n' + tr_("[salida recortada]");
    return text;
}

} // namespace

QString AgentRules::redact(QByteArrayView data, const QString& secret)
{
    QString text = decodeUtf8(data);
    if (secret.isEmpty())
        return text;
    const QStringList forms = maskedForms(secret);
    for (const QString& form : forms)
        text.replace(form, mask());
    return text;
}

AgentReply AgentRules::run(const AgentRequest& request, const QString& executablePath, const QString& secret,
                           double timeout)
{
    QMap<QString, QString> env = CleanEnv::forTools();
    env.remove(QStringLiteral("CLAUDE_CODE_FORCE_SESSION_PERSISTENCE"));
    if (request.envName)
        env.insert(*request.envName, secret);

    Spawn::Options options;
    options.program = executablePath;
    options.arguments = request.argv.mid(1);
    options.environment = CleanEnv::entries(env);
    options.workingDirectory = request.cwd;
    // At least 1 ms (also for a limit that is not a number), at most what an
    // int holds.
    const double ms = std::ceil(timeout * 1000.0);
    options.timeoutMs = ms >= 1.0 ? int(std::min(ms, 2147483647.0)) : 1;
    options.output = Spawn::Output::Separate;
    if (request.stdin)
        options.input = secret.toUtf8() + '\n';
    options.outputLimit = kStreamCap + 1;
    options.lingerMs = kOutputWaitMs;
    options.graceMs = kTerminateGraceMs;

    // An empty working folder would make the child inherit ours.
    const Spawn::Outcome outcome = request.cwd.isEmpty() ? Spawn::Outcome{} : Spawn::run(options);
    AgentReply reply;
    if (!outcome.started) {
        reply.error = tr_("No se pudo ejecutar el programa.");
        reply.status = kLaunchFailedStatus;
        return reply;
    }
    reply.out = streamText(outcome.output, secret);
    reply.err = streamText(outcome.errorOutput, secret);
    if (outcome.timedOut) {
        reply.error = tr_("El programa tardó demasiado y se detuvo.");
        reply.status = kTimedOutStatus;
    } else {
        reply.status = outcome.crashed ? outcome.signal : outcome.exitCode;
    }
    return reply;
}
