// SPDX-License-Identifier: GPL-3.0-or-later
//
// Prints, per pattern, the matches found and the time of the bounded ICU run
// (budget far away, no limit reached) and of QRegularExpression's global
// match over the same text, and the ratio between the two. The anchor is
// QRegularExpression: what a caller would use if it did not need a budget.
// Most of the gap is the engines themselves (ICU interprets, PCRE2 compiles
// to machine code); the budget's callbacks add about 5 % to ICU's own loop.
#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>

#include "catalogue/CompiledRegex.h"

namespace {

QString makeText(qsizetype megabytes)
{
    const QString lines[] = {
        QStringLiteral(
            "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"Revisa el fichero src/main.cpp y "
            "escribe a ana@example.com\"},\"timestamp\":\"2026-11-20T15:00:00.000Z\"}\n"),
        QStringLiteral("{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"Listo: corregí "
                       "el error de compilación en la línea 42 😀\"}]}}\n"),
        QStringLiteral(
            "{\"type\":\"progress\",\"data\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}\n"),
    };
    QString text;
    const qsizetype target = megabytes * 1024 * 1024 / 2; // UTF-16 units
    text.reserve(target + 512);
    for (int i = 0; text.size() < target; ++i)
        text += lines[i % 3];
    return text;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype mb = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 64;
    const QString text = makeText(mb > 0 ? mb : 64);
    std::printf("text: %lld MB of UTF-16 (%lld units)\n", static_cast<long long>(text.size() * 2 / (1024 * 1024)),
                static_cast<long long>(text.size()));

    const char* const patterns[] = {
        "\\b\\w+@\\w+\\.\\w+\\b",
        "\"type\":\"(user|assistant)\"",
        "error",
        "l[íi]nea \\d+",
    };
    for (const char* p : patterns) {
        const QString pattern = QString::fromUtf8(p);
        const Result<CompiledRegex> re = CompiledRegex::compile(pattern);
        if (!re.ok()) {
            std::printf("%s: %s\n", p, qPrintable(re.error()));
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        const SafeMatches bounded = re->safeMatches(text, std::nullopt, 1 << 30, 3600);
        const double ours = seconds(t0);

        const QRegularExpression anchor(pattern, QRegularExpression::UseUnicodePropertiesOption);
        t0 = std::chrono::steady_clock::now();
        qsizetype count = 0;
        for (auto it = anchor.globalMatch(text); it.hasNext(); it.next())
            ++count;
        const double theirs = seconds(t0);

        std::printf(
            "%-32s safeMatches %8lld matches %7.3f s | QRegularExpression %8lld matches %7.3f s | ratio %.2f%s\n", p,
            static_cast<long long>(bounded.matches.size()), ours, static_cast<long long>(count), theirs,
            theirs > 0 ? ours / theirs : 0.0, bounded.timedOut ? " (timed out)" : "");
    }
    return 0;
}
