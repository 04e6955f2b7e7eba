// SPDX-License-Identifier: GPL-3.0-or-later
//
// Scan benchmark. Generates, into a temporary folder, a corpus shaped like a
// heavy user's logs (by default 1,200 sessions and about 3 GB: Claude Code
// transcripts with tool outputs of hundreds of KB on one line, request
// blobs and attachments; Codex logs with large headers, reasoning records
// and tool outputs), then times on warm pages:
//   - the anchor: a plain read of every byte of the same files, counting
//     line feeds as `wc -l` does, on one thread;
//   - the scan of every file (Scanner::readAll) on all cores and on one;
//   - the program's "--list" over the same home with its archive already
//     filled, so the backup pass copies nothing and the time is the listing;
//   - as the listing's floor on all cores, one `cat` per 80 files on as
//     many parallel readers as the machine has cores (`xargs -0 -n 80 -P`);
//   - the scan of 16 transcripts whose longest line is one message of 50 MB,
//     for the memory it takes (the goal: under 200 MB);
//   - `ccusage session --json` (the usage reporter people already run over
//     these logs) on the same home, offline, as the reference the listing is
//     held against.
// Each timed program runs twice and the faster run counts. It prints MB/s,
// files/s, the ratio of each timing to the read floor, the ratio of the
// listing to ccusage, and anonymous memory (heap, not the mapped file
// pages): the growth during the in-process scans and the peak of each
// program's processes.
//
//   bench_scan [--sessions N] [--mb TOTAL] [--long-files N] [--long-mb LINE] [--dir FOLDER] [--keep]
//              [--program PATH] [--ccusage PATH]
//   bench/scan/run.sh [same options]   builds, installs ccusage if missing, runs
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "catalogue/FileRef.h"
#include "catalogue/Scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// --- Corpus ---------------------------------------------------------------

struct Rng
{
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    size_t below(size_t n) { return size_t(next() % n); }
    // A size drawn between lo and hi, skewed towards lo.
    size_t skewed(size_t lo, size_t hi)
    {
        const double u = double(next() % 1000000) / 1e6;
        return lo + size_t(double(hi - lo) * u * u * u);
    }
};

const char* const kWords[] = {"the",
                              "función",
                              "build",
                              "error",
                              "línea",
                              "test",
                              "return",
                              "const",
                              "size",
                              "archivo",
                              "value",
                              "parse",
                              "cambio",
                              "módulo",
                              "git",
                              "diff",
                              "🙂",
                              "niño",
                              "\\\"quoted\\\"",
                              "path/to/file.cpp",
                              "std::vector",
                              "\\n",
                              "\\t",
                              "{",
                              "}",
                              "=>"};

void text(Rng& rng, size_t bytes, std::string& out)
{
    const size_t end = out.size() + bytes;
    while (out.size() < end) {
        out += kWords[rng.below(sizeof kWords / sizeof *kWords)];
        out += ' ';
    }
}

std::string uuid(Rng& rng)
{
    char b[40];
    std::snprintf(b, sizeof b, "%08x-%04x-%04x-%04x-%012llx", unsigned(rng.next()), unsigned(rng.next() & 0xffff),
                  unsigned(rng.next() & 0xffff), unsigned(rng.next() & 0xffff),
                  static_cast<unsigned long long>(rng.next() & 0xffffffffffffULL));
    return b;
}

std::string stamp(int minute)
{
    char b[40];
    std::snprintf(b, sizeof b, "2026-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + minute / 40000 % 12, 1 + minute / 1440 % 28,
                  minute / 60 % 24, minute % 60, minute * 7 % 60, minute * 13 % 1000);
    return b;
}

std::string claudeCommon(Rng& rng, const std::string& sid, const std::string& cwd, int minute)
{
    return R"("parentUuid":")" + uuid(rng) + R"(","isSidechain":false,"userType":"external","entrypoint":"cli","cwd":")"
           + cwd + R"(","sessionId":")" + sid + R"(","version":"2.1.352","gitBranch":"main","uuid":")" + uuid(rng)
           + R"(","timestamp":")" + stamp(minute) + '"';
}

void claudeSession(Rng& rng, const std::string& path, const std::string& sid, const std::string& cwd, size_t target)
{
    std::string out;
    out.reserve(target + 700000);
    int minute = int(rng.below(500000));
    while (out.size() < target) {
        ++minute;
        const std::string common = claudeCommon(rng, sid, cwd, minute);
        out += R"({"type":"queue-operation","operation":"enqueue","timestamp":")" + stamp(minute) + R"(","sessionId":")"
               + sid
               + R"("})"
                 "\n";
        out += R"({)" + common + R"(,"type":"user","message":{"role":"user","content":")";
        text(rng, rng.skewed(20, 3000), out);
        out += "\"}}\n";
        for (int k = int(rng.below(3)); k > 0; --k) {
            out += R"({)" + common + R"(,"type":"attachment","attachment":{"type":"file","content":")";
            text(rng, rng.skewed(500, 15000), out);
            out += "\"}}\n";
        }
        if (rng.below(3) == 0) {
            out += R"({"type":"api-request-blob","message":{"role":"user","content":[{"type":"text","text":")";
            text(rng, rng.skewed(2000, 60000), out);
            out += "\"}]}}\n";
        }
        for (int tools = int(rng.below(6)); tools > 0; --tools) {
            out +=
                R"({)" + common + R"(,"type":"assistant","requestId":"req_)" + uuid(rng) + R"(","message":{"id":"msg_)"
                + uuid(rng)
                + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"command":"ls -la","description":")";
            text(rng, 40, out);
            out += R"("}}],"usage":{"input_tokens":10,"output_tokens":20}}})"
                   "\n";
            // Tool outputs: mostly small, some of hundreds of KB on one line.
            const size_t r = rng.below(100);
            const size_t size = r < 70   ? rng.skewed(200, 8000)
                                : r < 95 ? rng.skewed(20000, 100000)
                                         : rng.skewed(150000, 600000);
            out +=
                R"({)" + common
                + R"(,"type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_1","type":"tool_result","content":")";
            text(rng, size, out);
            out += R"(","is_error":false}]},"toolUseResult":{"stdout":"ok"}})"
                   "\n";
        }
        out +=
            R"({)" + common + R"(,"type":"assistant","requestId":"req_)" + uuid(rng) + R"(","message":{"id":"msg_)"
            + uuid(rng)
            + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":")";
        text(rng, rng.skewed(100, 6000), out);
        out += R"("}],"usage":{"input_tokens":10,"output_tokens":20}}})"
               "\n";
        out += R"({"type":"cost-state","costUSD":0.01,"sessionId":")" + sid
               + R"("})"
                 "\n";
        if (rng.below(20) == 0)
            out += R"({"type":"ai-title","aiTitle":"Arreglar el analizador","sessionId":")" + sid
                   + R"("})"
                     "\n";
    }
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

void codexSession(Rng& rng, const std::string& path, const std::string& sid, const std::string& cwd, size_t target)
{
    std::string out;
    out.reserve(target + 700000);
    int minute = int(rng.below(500000));
    out += R"({"timestamp":")" + stamp(minute) + R"(","type":"session_meta","payload":{"id":")" + sid
           + R"(","timestamp":")" + stamp(minute) + R"(","cwd":")" + cwd
           + R"(","originator":"codex_exec","cli_version":"0.177.3","base_instructions":{"text":")";
    text(rng, 15000, out);
    out += R"("},"git":{"branch":"main"}}})"
           "\n";
    auto item = [&](const std::string& payload) {
        out += R"({"timestamp":")" + stamp(minute) + R"(","type":"response_item","payload":)" + payload + "}\n";
    };
    while (out.size() < target) {
        ++minute;
        std::string t;
        text(rng, rng.skewed(20, 2000), t);
        item(R"({"type":"message","role":"user","content":[{"type":"input_text","text":")" + t + R"("}]})");
        for (int tools = int(rng.below(6)); tools > 0; --tools) {
            std::string r;
            text(rng, rng.skewed(1000, 20000), r);
            item(R"({"type":"reasoning","summary":[],"encrypted_content":")" + r + R"("})");
            item(
                R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"ls\"]}","call_id":"c1"})");
            const size_t size = rng.below(100) < 90 ? rng.skewed(200, 30000) : rng.skewed(100000, 500000);
            std::string o;
            text(rng, size, o);
            item(R"({"type":"function_call_output","call_id":"c1","output":")" + o + R"("})");
        }
        std::string a;
        text(rng, rng.skewed(100, 5000), a);
        item(R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":")" + a + R"("}]})");
        out +=
            R"({"timestamp":")" + stamp(minute)
            + R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":100}}}})"
              "\n";
    }
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

struct Corpus
{
    QList<FileRef> refs;
    qint64 bytes = 0;
};

Corpus generate(const QString& home, int sessions, qint64 totalBytes)
{
    Rng rng{0x9e3779b97f4a7c15ULL};
    const qint64 average = totalBytes / std::max(sessions, 1);
    std::vector<std::string> paths(static_cast<size_t>(sessions));
    std::vector<size_t> targets(static_cast<size_t>(sessions));
    Corpus corpus;
    for (int i = 0; i < sessions; ++i) {
        const bool codex = i % 4 == 3;
        const std::string sid = uuid(rng);
        const int project = int(rng.below(40));
        const std::string cwd = home.toStdString() + "/dev/proyecto" + std::to_string(project);
        // Sizes from a few KB to many times the average.
        targets[size_t(i)] = size_t(std::max<qint64>(4000, qint64(rng.skewed(0, size_t(average) * 4))));
        FileRef ref;
        if (codex) {
            const QString rel = QStringLiteral("2026/11/%1/rollout-2026-11-20T10-00-00-%2.jsonl")
                                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                    .arg(QString::fromStdString(sid));
            ref = FileRef{Source::codex, home + QStringLiteral("/.codex/sessions/") + rel, rel, {}, true};
        } else {
            QString dir = QString::fromStdString(cwd);
            dir.replace(u'/', u'-');
            const QString rel = dir + u'/' + QString::fromStdString(sid) + QStringLiteral(".jsonl");
            ref = FileRef{Source::claude, home + QStringLiteral("/.claude/projects/") + rel, rel, dir, true};
        }
        QDir().mkpath(QFileInfo(ref.path).path());
        paths[size_t(i)] = ref.path.toStdString();
        corpus.refs.append(ref);
    }
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        pool.emplace_back([&, t] {
            Rng local{0x1234567ULL + t * 7919};
            for (int i = next++; i < sessions; i = next++) {
                local.s ^= uint64_t(i) * 0x9e3779b97f4a7c15ULL + 1;
                const FileRef& ref = corpus.refs[i];
                const std::string sid = QFileInfo(ref.path).completeBaseName().right(36).toStdString();
                const std::string cwd = QFileInfo(ref.path).path().toStdString();
                if (ref.source == Source::codex)
                    codexSession(local, paths[size_t(i)], sid, cwd, targets[size_t(i)]);
                else
                    claudeSession(local, paths[size_t(i)], sid, cwd, targets[size_t(i)]);
            }
        });
    }
    for (auto& t : pool)
        t.join();
    for (const FileRef& ref : corpus.refs)
        corpus.bytes += QFileInfo(ref.path).size();
    return corpus;
}

// --- Measurements -----------------------------------------------------------

// The anchor: every byte read with read(2) into one buffer, counting lines.
qint64 readFloor(const QList<FileRef>& refs)
{
    std::vector<char> buf(1 << 20);
    qint64 lines = 0;
    for (const FileRef& ref : refs) {
        const int fd = ::open(QFile::encodeName(ref.path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
            const char* p = buf.data();
            const char* end = p + n;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
                ++lines;
                ++p;
            }
        }
        ::close(fd);
    }
    return lines;
}

qint64 anonKiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The same summed over `pid` and every process below it (ccusage's command
// is a small launcher that runs the reporter as a child).
qint64 treeAnonKiB(pid_t pid)
{
    qint64 sum = anonKiB(pid);
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (const qint64 c = child.trimmed().toLongLong(); c > 0)
                sum += treeAnonKiB(pid_t(c));
    }
    return sum;
}

// Samples the anonymous resident memory of `pid` (with `tree`, of it and
// its descendants) every 5 ms while alive.
class PeakSampler
{
public:
    explicit PeakSampler(pid_t pid, bool tree = false)
        : m_thread([this, pid, tree] {
              while (!m_stop) {
                  m_peak = std::max<qint64>(m_peak, tree ? treeAnonKiB(pid) : anonKiB(pid));
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    qint64 stop()
    {
        m_stop = true;
        m_thread.join();
        return m_peak;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

// One run of an outside program over the corpus' home.
struct Run
{
    double secs = 0;
    qint64 peakKiB = 0;
    int exitCode = -1;
    QByteArray out;
};

Run runProgram(const QString& program, const QStringList& arguments, const QString& home, const QString& support)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANTEL_HOME"), home);
    env.insert(QStringLiteral("QUORVANTEL_SUPPORT"), support);
    env.insert(QStringLiteral("HOME"), home);
    // Both programs find the tools' folders under HOME.
    env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
    env.remove(QStringLiteral("CODEX_HOME"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    const auto start = Clock::now();
    p.start(program, arguments);
    if (!p.waitForStarted())
        return run;
    PeakSampler sampler(pid_t(p.processId()), true);
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        run.out += p.readAllStandardOutput();
    }
    run.secs = seconds(start);
    run.peakKiB = sampler.stop();
    run.out += p.readAllStandardOutput();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// The faster of two runs (the first also settles the program's own files
// in the page cache).
Run bestOfTwo(const QString& program, const QStringList& arguments, const QString& home, const QString& support)
{
    Run a = runProgram(program, arguments, home, support);
    Run b = runProgram(program, arguments, home, support);
    Run& best = b.secs < a.secs ? b : a;
    best.peakKiB = std::max(a.peakKiB, b.peakKiB);
    return best;
}

// Transcripts whose longest line is one message of `lineBytes` (a pasted
// log, a generated file): each holds a user message and an assistant reply
// of that size, in a project folder of their own below `home`.
Corpus generateLongLines(const QString& home, int files, size_t lineBytes)
{
    Rng rng{0x2545f4914f6cdd1dULL};
    Corpus c;
    const QString projects = home + QStringLiteral("/.claude/projects");
    const std::string dir = QFile::encodeName(projects + QStringLiteral("/-long-lines")).toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    std::string body;
    text(rng, lineBytes, body);
    for (int i = 0; i < files; ++i) {
        const std::string sid = uuid(rng);
        const std::string path = dir + '/' + sid + ".jsonl";
        std::ofstream out(path, std::ios::binary);
        const std::string common = claudeCommon(rng, sid, "/home/u/largo", i);
        out << "{" << common << R"(,"type":"user","message":{"role":"user","content":")" << body << "\"}}\n";
        out << "{" << common
            << R"(,"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")" << body
            << "\"}]}}\n";
        out.close();
        FileRef ref;
        ref.source = Source::claude;
        ref.projectDir = QStringLiteral("-long-lines");
        ref.relPath = ref.projectDir + u'/' + QString::fromStdString(sid) + QStringLiteral(".jsonl");
        ref.path = projects + u'/' + ref.relPath;
        ref.inOrigin = true;
        c.refs.append(ref);
        c.bytes += qint64(2 * lineBytes);
    }
    return c;
}

void report(const char* what, double secs, const Corpus& c, double anchor)
{
    std::printf("%-34s %8.3f s  %8.1f MB/s  %8.0f files/s", what, secs, double(c.bytes) / 1e6 / secs,
                double(c.refs.size()) / secs);
    if (anchor > 0)
        std::printf("   ratio to read floor: %.2f", secs / anchor);
    std::printf("\n");
}

QString argValue(const QStringList& args, const char* name, const QString& fallback)
{
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--help"))) {
        std::printf("bench_scan [--sessions N] [--mb TOTAL] [--long-files N] [--long-mb LINE] [--dir FOLDER] [--keep] "
                    "[--program PATH] [--ccusage PATH]\n");
        return 0;
    }
    const int sessions = argValue(args, "--sessions", QStringLiteral("1200")).toInt();
    const qint64 totalBytes = argValue(args, "--mb", QStringLiteral("3000")).toLongLong() * 1000000;
    const int longFiles = argValue(args, "--long-files", QStringLiteral("16")).toInt();
    const int longMb = argValue(args, "--long-mb", QStringLiteral("50")).toInt();
#ifdef QV_PROGRAM
    const QString program = argValue(args, "--program", QStringLiteral(QV_PROGRAM));
#else
    const QString program = argValue(args, "--program", QString());
#endif
    const QString ccusage =
        argValue(args, "--ccusage", QStringLiteral(QV_SOURCE_DIR "/tests/tools/node_modules/.bin/ccusage"));

    QTemporaryDir tmp(argValue(args, "--dir", QDir::tempPath()) + QStringLiteral("/quorvantel-bench-XXXXXX"));
    tmp.setAutoRemove(!args.contains(QLatin1String("--keep")));
    const QString home = tmp.path() + QStringLiteral("/home");
    const QString support = tmp.path() + QStringLiteral("/support");

    auto t0 = Clock::now();
    const Corpus corpus = generate(home, sessions, totalBytes);
    std::printf("corpus: %lld files, %.1f MB in %s (generated in %.1f s)\n", static_cast<long long>(corpus.refs.size()),
                double(corpus.bytes) / 1e6, qPrintable(home), seconds(t0));

    // Give the generator's freed buffers back, so the memory figures below
    // are the scan's own.
    ::malloc_trim(0);
    readFloor(corpus.refs); // warm the page cache: every timing below reads warm pages
    t0 = Clock::now();
    const qint64 lines = readFloor(corpus.refs);
    const double floor = seconds(t0);
    std::printf("lines: %lld\n", static_cast<long long>(lines));
    report("read floor (1 thread, wc -l)", floor, corpus, 0);

    for (const int threads : {0, 1}) {
        PeakSampler sampler(::getpid());
        const qint64 before = anonKiB(::getpid());
        t0 = Clock::now();
        const auto results = Scanner::readAll(corpus.refs, threads);
        const double secs = seconds(t0);
        const qint64 peak = sampler.stop();
        const qsizetype listed =
            std::count_if(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
        const std::string label = threads == 0 ? "scan (all cores)" : "scan (1 thread)";
        report(label.c_str(), secs, corpus, floor);
        // Growth over the start: this process also holds what the
        // generator left behind; the --list run below gives the program's
        // own peak.
        std::printf("%-34s %lld sessions listed; anonymous memory grew by %.1f MB at peak\n", "",
                    static_cast<long long>(listed), double(peak - before) / 1024.0);
    }

    {
        // Memory against the longest line: the scan keeps a few hundred
        // characters of a message, so what it holds must not grow with it.
        const Corpus longLines =
            generateLongLines(tmp.path() + QStringLiteral("/long"), longFiles, size_t(longMb) * 1000000);
        ::malloc_trim(0);
        readFloor(longLines.refs);
        PeakSampler sampler(::getpid());
        const qint64 before = anonKiB(::getpid());
        t0 = Clock::now();
        const auto results = Scanner::readAll(longLines.refs, 0);
        const double secs = seconds(t0);
        const qint64 peak = sampler.stop();
        const qsizetype listed =
            std::count_if(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
        const std::string label = std::to_string(longFiles) + " files, a " + std::to_string(longMb) + " MB line each";
        report(label.c_str(), secs, longLines, 0);
        std::printf("%-34s %lld sessions listed; peak anonymous memory grew by %.1f MB (goal: under 200 MB)\n", "",
                    static_cast<long long>(listed), double(peak - before) / 1024.0);
    }

    // The listing's floor on every core: the same files read by parallel
    // `cat`s (faster of two runs).
    double parallelSecs = 0;
    {
        QByteArray names;
        for (const FileRef& ref : corpus.refs)
            names += QFile::encodeName(ref.path) + '\0';
        const QString readers = QString::number(std::max(1u, std::thread::hardware_concurrency()));
        for (int run = 0; run < 2; ++run) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            const auto start = Clock::now();
            p.start(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("-n"), QStringLiteral("80"),
                                              QStringLiteral("-P"), readers, QStringLiteral("cat")});
            p.waitForStarted();
            p.write(names);
            p.closeWriteChannel();
            p.waitForFinished(-1);
            const double secs = seconds(start);
            parallelSecs = run == 0 ? secs : std::min(parallelSecs, secs);
        }
        report(("parallel readers (xargs -P" + readers.toStdString() + " cat)").c_str(), parallelSecs, corpus, floor);
    }

    double listSecs = 0;
    if (!program.isEmpty() && QFileInfo(program).isExecutable()) {
        const Run first = runProgram(program, {QStringLiteral("--list")}, home, support);
        report("--list (first run, fills archive)", first.secs, corpus, 0);
        const Run list = bestOfTwo(program, {QStringLiteral("--list")}, home, support);
        listSecs = list.secs;
        report("--list (archive filled)", list.secs, corpus, floor);
        std::printf("%-34s %lld lines; peak anonymous memory %.1f MB (exit %d)\n", "",
                    static_cast<long long>(list.out.count('\n')), double(list.peakKiB) / 1024.0, list.exitCode);
        std::printf("ratio --list / parallel readers: %.2f (goal: at most 2)\n", listSecs / parallelSecs);
    } else {
        std::printf("--list: skipped (no program; pass --program build/QuorvantelAI)\n");
    }

    if (!ccusage.isEmpty() && QFileInfo(ccusage).isExecutable()) {
        // Offline: its price table is not fetched, so the figure is the
        // reading of the logs, as for the listing.
        const Run cc = bestOfTwo(
            ccusage, {QStringLiteral("session"), QStringLiteral("--json"), QStringLiteral("--offline")}, home, support);
        report("ccusage session --json", cc.secs, corpus, floor);
        const QJsonArray rows = QJsonDocument::fromJson(cc.out).object().value(QLatin1String("session")).toArray();
        std::printf("%-34s %lld sessions; peak anonymous memory %.1f MB (exit %d)\n", "",
                    static_cast<long long>(rows.size()), double(cc.peakKiB) / 1024.0, cc.exitCode);
        if (listSecs > 0)
            std::printf("ratio --list / ccusage: %.2f (goal: at most 0.35)\n", listSecs / cc.secs);
    } else {
        std::printf("ccusage: skipped (not installed; bench/scan/run.sh installs it into tests/tools)\n");
    }
    return 0;
}
