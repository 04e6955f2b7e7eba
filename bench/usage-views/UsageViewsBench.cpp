// SPDX-License-Identifier: GPL-3.0-or-later
//
// Usage views benchmark. Writes, into a temporary home, Claude transcripts
// and Codex rollouts holding N replies (300,000 by default) spread over the
// last 30 days and M models (40, half per family), reads them once with a
// real UsageStore, then times on the GUI thread (offscreen):
//   - the anchor: one pass over the snapshot's records summing their tokens;
//   - opening the usage dashboard (built, shown, laid out and painted once),
//     and each switch of its period ("Hoy", "30 días", "7 días");
//   - both pills' refresh and repaint after a new snapshot;
//   - one round of the model chips of 4 windows × 4 panes (16 chips): the
//     GUI thread's time to start their reads and apply what they found
//     (the reads themselves run on the pool).
// Goals: opening and each switch at most 30 ms and 4× the anchor; the
// pills 1 ms; the chips' round 2 ms.
//
//   bench_usage_views [--records N] [--models M]
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

#include "catalogue/Paths.h"
#include "store/Store.h"
#include "terminalarea/ModelMenuLoader.h"
#include "terminalarea/widgets/ModelMenu.h"
#include "launch/Models.h"
#include "usage/widgets/UsageDashboard.h"
#include "usage/UsageStore.h"
#include "usage/widgets/UsagePill.h"

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string stamp(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

void save(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.data(), qint64(text.size()));
}

// Writes `records` replies, three in four Claude's, into 60 transcripts and
// 30 rollouts. Returns the ids of the Claude transcripts.
QStringList writeLogs(const QString& home, int records, int models)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int claudeModels = std::max(1, models / 2);
    const int codexModels = std::max(1, models - claudeModels);
    const int claudeFiles = 60;
    const int codexFiles = 30;
    const int claudeRecords = records * 3 / 4;
    const int codexRecords = records - claudeRecords;
    QStringList ids;
    for (int f = 0; f < claudeFiles; ++f) {
        std::string out;
        const int count = claudeRecords / claudeFiles;
        out.reserve(size_t(count) * 260);
        for (int i = 0; i < count; ++i) {
            const int n = f * count + i;
            const QDateTime at = now.addSecs(-((qint64(n) * 11) % (30 * 86400)));
            out += "{\"type\":\"assistant\",\"timestamp\":\"" + stamp(at) + "\",\"message\":{\"id\":\"m"
                   + std::to_string(n) + "\",\"model\":\"claude-bench-" + std::to_string(n % claudeModels)
                   + "\",\"usage\":{\"input_tokens\":" + std::to_string(100 + n % 900) + ",\"cache_read_input_tokens\":"
                   + std::to_string(n % 5000) + ",\"output_tokens\":" + std::to_string(20 + n % 300) + "}}}\n";
        }
        const QString id = u"bench-%1"_s.arg(f);
        ids << id;
        save(home + u"/.claude/projects/-bench/"_s + id + u".jsonl"_s, out);
    }
    const QString day = now.toString(u"yyyy/MM/dd"_s);
    for (int f = 0; f < codexFiles; ++f) {
        std::string out;
        const int count = codexRecords / codexFiles;
        out.reserve(size_t(count) * 300);
        out += "{\"timestamp\":\"" + stamp(now) + "\",\"type\":\"turn_context\",\"payload\":{\"model\":\"gpt-bench-"
               + std::to_string(f % codexModels) + "\"}}\n";
        qint64 total = 0;
        for (int i = 0; i < count; ++i) {
            const int n = f * count + i;
            // Oldest first, as a rollout grows.
            const QDateTime at = now.addSecs(-qint64(30 * 86400 - 1) + qint64(i) * (30 * 86400 - 1) / count);
            const int input = 200 + n % 700;
            const int output = 10 + n % 200;
            total += input + output;
            out += "{\"timestamp\":\"" + stamp(at)
                   + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{"
                     "\"total_token_usage\":{\"total_tokens\":"
                   + std::to_string(total) + "},\"last_token_usage\":{\"input_tokens\":" + std::to_string(input)
                   + ",\"cached_input_tokens\":" + std::to_string(n % 3000)
                   + ",\"output_tokens\":" + std::to_string(output) + "}}}}\n";
        }
        save(home + u"/.codex/sessions/"_s + day + u"/rollout-bench-%1.jsonl"_s.arg(f), out);
    }
    return ids;
}

// Runs the event loop until `signal` of `sender` fires.
template <typename T, typename Signal>
void waitFor(T* sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the paints of the widget it watches.
struct PaintCount : QObject
{
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The median of `runs` timings of `work`.
double median(int runs, const std::function<void()>& work)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        t.push_back(ms(start));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void line(const char* what, double value, double goal, double anchor)
{
    if (anchor > 0)
        std::printf("  %-44s %9.2f ms  (goal %5.1f ms)  %6.2f× anchor\n", what, value, goal, value / anchor);
    else
        std::printf("  %-44s %9.2f ms  (goal %5.1f ms)\n", what, value, goal);
}

} // namespace

int main(int argc, char** argv)
{
    int records = 300000;
    int models = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--records")
            records = std::atoi(argv[++i]);
        else if (std::string(argv[i]) == "--models")
            models = std::atoi(argv[++i]);
    }
    QTemporaryDir dir;
    const QString home = dir.path() + u"/home"_s;
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + u"/.local/share"_s));
    qputenv("QUORVANTEL_HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(dir.path() + u"/support"_s));
    qunsetenv("CODEX_HOME");
    qunsetenv("CLAUDE_CONFIG_DIR");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("usage views: %d records, %d models, 30 days\n", records, models);
    const QStringList ids = writeLogs(home, records, models);
    UsageStore usage;
    {
        const auto start = Clock::now();
        usage.refresh(true);
        waitFor(&usage, &UsageStore::snapshotChanged);
        std::printf("  read and indexed on the worker: %.0f ms, %lld records, %lld buckets\n", ms(start),
                    qlonglong(usage.snapshot().records.size()), qlonglong(usage.snapshot().index.size()));
    }
    const UsageSnapshot& snap = usage.snapshot();
    volatile qint64 sink = 0;
    const double anchor = median(9, [&] {
        qint64 sum = 0;
        for (const UsageRecord& r : snap.records)
            sum += r.input + r.cached + r.output;
        sink = sink + sum;
    });
    std::printf("  anchor, one pass summing every record:      %9.2f ms\n", anchor);

    // Opening: built, shown, laid out and painted once (the window's first
    // paint comes with its exposure); closing it is not part of it.
    std::vector<double> opens;
    int unpainted = 0;
    for (int i = 0; i < 5; ++i) {
        PaintCount painted;
        const auto start = Clock::now();
        auto sheet = std::make_unique<UsageDashboard>(usage, &Models::displayName);
        sheet->installEventFilter(&painted);
        sheet->show();
        QCoreApplication::processEvents();
        if (painted.count == 0)
            sheet->repaint();
        opens.push_back(ms(start));
        unpainted += painted.count == 0 ? 1 : 0;
        sheet->hide();
    }
    std::sort(opens.begin(), opens.end());
    line("dashboard opening", opens[opens.size() / 2], 30, anchor);
    if (unpainted > 0)
        std::printf("  (%d of 5 openings painted only when asked)\n", unpainted);
    {
        UsageDashboard sheet(usage, &Models::displayName);
        sheet.show();
        QCoreApplication::processEvents();
        for (const auto& [days, name] :
             {std::pair{1, "switch to Hoy"}, std::pair{30, "switch to 30 días"}, std::pair{7, "switch to 7 días"}}) {
            // The timing of the switch alone.
            std::vector<double> only;
            for (int i = 0; i < 5; ++i) {
                sheet.setDays(days == 7 ? 1 : 7);
                QCoreApplication::processEvents();
                const auto start = Clock::now();
                sheet.setDays(days);
                QCoreApplication::processEvents();
                sheet.repaint();
                only.push_back(ms(start));
            }
            std::sort(only.begin(), only.end());
            line(name, only[only.size() / 2], 30, anchor);
        }
    }

    // Pills: refresh and repaint after a new snapshot.
    {
        QWidget bar;
        auto* row = new QHBoxLayout(&bar);
        auto* claude = new UsagePill(Family::claude, usage, &bar);
        auto* codex = new UsagePill(Family::openai, usage, &bar);
        row->addWidget(claude);
        row->addWidget(codex);
        bar.show();
        QCoreApplication::processEvents();
        const double pills = median(21, [&] {
            claude->refresh();
            codex->refresh();
            claude->repaint();
            codex->repaint();
        });
        line("both pills on a new snapshot", pills, 1, 0);
    }

    // Chips: 16 on screen; the GUI thread's share of one round.
    {
        Store store;
        if (store.loading())
            waitFor(&store, &Store::rescanFinished);
        QList<SessionInfo> sessions;
        for (const SessionInfo& s : store.sessions())
            if (s.source == Source::claude && sessions.size() < 16)
                sessions << s;
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        QList<ModelMenu*> chips;
        for (int i = 0; i < 16 && !sessions.isEmpty(); ++i) {
            auto* chip = new ModelMenu(store, usage, sessions[i % sessions.size()], i % 4 != 0, &host);
            column->addWidget(chip);
            chips << chip;
        }
        host.show();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        std::vector<double> rounds;
        for (int r = 0; r < 7; ++r) {
            double gui = 0;
            auto start = Clock::now();
            // A round: each chip's periodic load starts, the pool reads,
            // the results are applied.
            for (ModelMenu* chip : chips)
                chip->loader()->load();
            gui += ms(start);
            QThreadPool::globalInstance()->waitForDone();
            start = Clock::now();
            QCoreApplication::processEvents();
            gui += ms(start);
            rounds.push_back(gui);
        }
        std::sort(rounds.begin(), rounds.end());
        std::printf("  (%lld chips over %lld sessions)\n", qlonglong(chips.size()), qlonglong(sessions.size()));
        line("model chips, GUI time of one round", rounds[rounds.size() / 2], 2, 0);
    }
    return int(sink & 0);
}
