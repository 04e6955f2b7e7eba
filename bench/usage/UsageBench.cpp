// SPDX-License-Identifier: GPL-3.0-or-later
//
// Usage benchmark. Generates, into a temporary folder, Claude Code
// transcripts and Codex rollouts shaped like a heavy user's (by default
// about 2 GB over 400 files, all modified today: tool outputs and request
// blobs of hundreds of KB on one line between assistant replies with usage;
// Codex turn contexts, reasoning records and token counts with rate limits),
// then times on warm pages:
//   - the anchor: a plain read of every byte of the same files with read(2),
//     counting line feeds as `wc -l` does, on one thread;
//   - UsageReader::read over both folders with an empty cache (every file
//     parsed, several at a time), and again with the cache filled (only the
//     folder walk), and after one file grew (one file parsed);
//   - UsageParser::lastModel on the largest transcript, whose last reply
//     lies in its tail, and on one whose only reply is at its start.
// It prints MB/s, the ratio of each timing to the read floor, the records
// found and the growth of the heap during the cold read.
//
//   bench_usage [--mb TOTAL] [--files N] [--dir FOLDER] [--keep]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "usage/UsageParser.h"
#include "usage/UsageReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string stamp(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// One Claude transcript of about `bytes` bytes.
std::string claudeLog(int file, size_t bytes, const QDateTime& day)
{
    std::string out;
    out.reserve(bytes + 4096);
    const std::string blob(200000 + (file % 7) * 50000, 'x');
    int n = 0;
    while (out.size() < bytes) {
        const std::string at = stamp(day.addSecs(n));
        out +=
            R"({"parentUuid":"p","isSidechain":false,"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t","content":")"
            + blob + R"("}]},"uuid":"u)" + std::to_string(n) + R"(","timestamp":")" + at + "\"}\n";
        for (int part = 0; part < 2; ++part)
            out +=
                R"({"parentUuid":"p","isSidechain":false,"message":{"id":"msg_)" + std::to_string(file) + "_"
                + std::to_string(n)
                + R"(","type":"message","role":"assistant","model":"claude-opus-4-5","content":[{"type":"text","text":"Hecho, revisé los ficheros y apliqué el cambio pedido en el módulo."}],"stop_reason":"end_turn","usage":{"input_tokens":1200,"cache_creation_input_tokens":300,"cache_read_input_tokens":45000,"output_tokens":)"
                + std::to_string(80 + part) + R"(,"service_tier":"standard"}},"type":"assistant","uuid":"a)"
                + std::to_string(n) + "_" + std::to_string(part) + R"(","timestamp":")" + at + "\"}\n";
        ++n;
    }
    return out;
}

// One Codex rollout of about `bytes` bytes.
std::string codexLog(int file, size_t bytes, const QDateTime& day)
{
    std::string out;
    out.reserve(bytes + 4096);
    const std::string blob(150000 + (file % 5) * 40000, 'y');
    long long total = 0;
    int n = 0;
    while (out.size() < bytes) {
        const std::string at = stamp(day.addSecs(n));
        out += R"({"timestamp":")" + at
               + R"(","type":"turn_context","payload":{"cwd":"/home/u/p","model":"gpt-5-codex","summary":"none"}})"
                 "\n";
        out += R"({"timestamp":")" + at
               + R"(","type":"response_item","payload":{"type":"function_call_output","call_id":"c","output":")" + blob
               + "\"}}\n";
        total += 2120;
        out +=
            R"({"timestamp":")" + at
            + R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)"
            + std::to_string(total) + R"(,"cached_input_tokens":0,"output_tokens":120,"total_tokens":)"
            + std::to_string(total + 120)
            + R"(},"last_token_usage":{"input_tokens":2000,"cached_input_tokens":1500,"output_tokens":120,"total_tokens":2120}},"rate_limits":{"primary":{"used_percent":42.5,"window_minutes":300,"resets_at":4102444800},"secondary":{"used_percent":12,"window_minutes":10080}}}})"
              "\n";
        ++n;
    }
    return out;
}

bool save(const QString& path, const std::string& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data.data(), qint64(data.size())) == qint64(data.size());
}

// The anchor: every byte read with read(2), counting line feeds.
double readFloor(const QStringList& files, long long& lines)
{
    std::string buffer(1 << 20, '\0');
    lines = 0;
    const auto t = Clock::now();
    for (const QString& path : files) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            for (const char* p = buffer.data();
                 (p = static_cast<const char*>(std::memchr(p, '\n', size_t(buffer.data() + n - p)))); ++p)
                ++lines;
        ::close(fd);
    }
    return seconds(t);
}

void report(const char* what, double secs, double mb, double anchor)
{
    std::printf("%-34s %8.3f s  %9.1f MB/s", what, secs, secs > 0 ? mb / secs : 0.0);
    if (anchor > 0)
        std::printf("  ratio to read floor: %.2f", secs / anchor);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double totalMb = 2048;
    int files = 400;
    QString dir;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--mb") && i + 1 < args.size())
            totalMb = args[++i].toDouble();
        else if (args[i] == QLatin1String("--files") && i + 1 < args.size())
            files = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else {
            std::printf("bench_usage [--mb TOTAL] [--files N] [--dir FOLDER] [--keep]\n");
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-usage-XXXXXX")
                                     : dir + QStringLiteral("/bench-usage-XXXXXX"));
    temp.setAutoRemove(!keep);
    const QString claudeRoot = temp.path() + QStringLiteral("/claude/projects");
    const QString codexRoot = temp.path() + QStringLiteral("/codex/sessions");
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime day = now.addSecs(-3600);

    // Three quarters Claude, one quarter Codex; one Claude transcript is
    // ten times the others, and one has its only reply at its start.
    const size_t perFile = size_t(totalMb * 1e6 / files);
    QStringList all;
    QString largest;
    for (int i = 0; i < files; ++i) {
        const bool codex = i % 4 == 3;
        const size_t bytes = i == 0 ? perFile * 10 : perFile;
        const QString path = codex ? codexRoot + QStringLiteral("/2026/12/%1/rollout-%2.jsonl").arg(i % 28 + 1).arg(i)
                                   : claudeRoot + QStringLiteral("/-home-u-p%1/%2.jsonl").arg(i % 20).arg(i);
        if (!save(path, codex ? codexLog(i, bytes, day) : claudeLog(i, bytes, day)))
            return std::printf("cannot write %s\n", qPrintable(path)), 1;
        all.append(path);
        if (i == 0)
            largest = path;
    }
    const QString onlyAtStart = claudeRoot + QStringLiteral("/-home-u-start/start.jsonl");
    {
        std::string data = claudeLog(1, 1, day);
        const std::string filler = R"({"type":"user","message":{"content":")" + std::string(100000, 'z') + "\"}}\n";
        while (data.size() < 50 * 1000 * 1000)
            data += filler;
        save(onlyAtStart, data);
    }
    double mb = 0;
    for (const QString& path : all)
        mb += double(QFileInfo(path).size()) / 1e6;
    std::printf("corpus: %lld files, %.0f MB in %s\n", static_cast<long long>(all.size()), mb, qPrintable(temp.path()));

    long long lines = 0;
    readFloor(all, lines); // warm the pages
    const double anchor = readFloor(all, lines);
    report("read floor (anchor, 1 thread)", anchor, mb, 0);

    UsageReader reader;
    struct mallinfo2 before = ::mallinfo2();
    auto t = Clock::now();
    UsageSnapshot s = reader.read(claudeRoot, codexRoot, now);
    const double cold = seconds(t);
    struct mallinfo2 after = ::mallinfo2();
    report("usage read, empty cache", cold, mb, anchor);
    std::printf("   records %lld, codex windows %lld, heap growth %.1f MB\n", static_cast<long long>(s.records.size()),
                static_cast<long long>(s.codexLimits.size()), double(after.uordblks - before.uordblks) / 1e6);

    t = Clock::now();
    s = reader.read(claudeRoot, codexRoot, now);
    const double warm = seconds(t);
    std::printf("%-34s %8.4f s  (%d files parsed)\n", "usage read, cache filled", warm, reader.lastParsed());

    {
        QFile f(all.last());
        f.open(QIODevice::Append);
        f.write(codexLog(99999, 1, day).c_str());
    }
    t = Clock::now();
    s = reader.read(claudeRoot, codexRoot, now);
    std::printf("%-34s %8.4f s  (%d files parsed)\n", "usage read, one file grew", seconds(t), reader.lastParsed());

    t = Clock::now();
    const auto model = UsageParser::lastModel(largest, Source::claude);
    std::printf("%-34s %8.4f s  (%s, %.0f MB file)\n", "last model, reply in the tail", seconds(t),
                model ? qPrintable(*model) : "none", double(QFileInfo(largest).size()) / 1e6);
    t = Clock::now();
    const auto first = UsageParser::lastModel(onlyAtStart, Source::claude);
    const double back = seconds(t);
    std::printf("%-34s %8.4f s  (%s, %.0f MB file)  ratio to read floor of that file: %.2f\n",
                "last model, reply at the start", back, first ? qPrintable(*first) : "none",
                double(QFileInfo(onlyAtStart).size()) / 1e6,
                back / (anchor * (double(QFileInfo(onlyAtStart).size()) / 1e6) / mb));
    return 0;
}
