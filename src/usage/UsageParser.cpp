// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsageParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QMap>

#include "catalogue/JsonLine.h"
#include "catalogue/ScannerSteps.h"
#include "usage/UsageKeys.h"

using namespace JsonLine;

namespace {

constexpr std::string_view kSynthetic = "<synthetic>";

bool has(const char* data, size_t size, std::string_view marker)
{
    return QByteArrayView(data, qsizetype(size)).contains(QByteArrayView(marker.data(), qsizetype(marker.size())));
}

// A count from a JSON number: fractions are cut, anything else is 0.
qint64 count(std::optional<object> o, std::string_view key)
{
    if (!o)
        return 0;
    const auto e = field(*o, key);
    if (!e)
        return 0;
    int64_t i = 0;
    if (!e->get_int64().get(i))
        return i;
    uint64_t u = 0;
    if (!e->get_uint64().get(u))
        return std::numeric_limits<qint64>::max(); // above every int64
    double d = 0;
    if (!e->get_double().get(d)) {
        if (!(d > double(std::numeric_limits<qint64>::min())))
            return std::numeric_limits<qint64>::min();
        if (!(d < double(std::numeric_limits<qint64>::max())))
            return std::numeric_limits<qint64>::max();
        return qint64(std::trunc(d));
    }
    return 0;
}

bool textIs(object o, std::string_view key, std::string_view value)
{
    const auto t = text(o, key);
    return t && *t == value;
}

std::optional<QDateTime> dateField(object o, std::string_view key)
{
    const auto t = text(o, key);
    return t ? parseDateBytes(*t) : std::nullopt;
}

QDateTime fromSeconds(double seconds)
{
    // Kept inside the dates a QDateTime can hold, so an absurd value gives
    // a far date instead of an unspecified conversion.
    constexpr double kLimit = 8.64e12; // seconds, about 270,000 years
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(std::clamp(seconds, -kLimit, kLimit) * 1000.0)), Qt::UTC);
}

// --- the model of the last reply -------------------------------------------

class FileCloser
{
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd); // an error on closing changes nothing here
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

// All of [begin, end) or nothing.
bool readRange(int fd, qint64 begin, qint64 end, QByteArray& out)
{
    out.resize(end - begin);
    qint64 done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(out.size() - done), off_t(begin + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.resize(done);
    return done > 0;
}

std::optional<QString> modelOfLine(QByteArrayView line, bool claudeRules)
{
    if (!line.contains(claudeRules ? QByteArrayView("\"model\"") : QByteArrayView("\"turn_context\"")))
        return std::nullopt;
    const auto root = threadParser().parse(line);
    const auto o = root ? asObject(*root) : std::nullopt;
    if (!o)
        return std::nullopt;
    if (claudeRules) {
        if (!textIs(*o, "type", "assistant") || isTrue(*o, "isSidechain"))
            return std::nullopt;
        const auto message = objectField(*o, "message");
        const auto model = message ? text(*message, "model") : std::nullopt;
        if (!model || *model == kSynthetic)
            return std::nullopt;
        return toQString(*model);
    }
    if (!textIs(*o, "type", "turn_context"))
        return std::nullopt;
    const auto payload = objectField(*o, "payload");
    const auto model = payload ? text(*payload, "model") : std::nullopt;
    if (!model)
        return std::nullopt;
    return toQString(*model);
}

} // namespace

size_t qHash(const UsageRecord& r, size_t seed)
{
    return qHashMulti(seed, r.key, r.date, familyRawValue(r.family), r.model, r.input, r.cached, r.output);
}

QList<UsageRecord> UsageParser::claude(const QString& path)
{
    QHash<QString, UsageRecord> byKey;
    forEachFileLine(path, [&](const char* data, size_t size) {
        if (!has(data, size, "\"usage\""))
            return;
        const auto o = parseRecord(data, size);
        if (!o || !textIs(*o, "type", "assistant"))
            return;
        const auto message = objectField(*o, "message");
        if (!message)
            return;
        const auto usage = objectField(*message, "usage");
        const auto model = text(*message, "model");
        if (!usage || !model || *model == kSynthetic)
            return;
        const auto date = dateField(*o, "timestamp");
        if (!date)
            return;
        QString identity;
        if (const auto id = text(*message, "id"))
            identity = toQString(*id);
        else if (const auto uuid = text(*o, "uuid"))
            identity = toQString(*uuid);
        else
            identity = secondsText(*date);
        UsageRecord r;
        r.key = QLatin1String("claude:") + identity;
        r.date = *date;
        r.family = Family::claude;
        r.model = toQString(*model);
        r.input = count(usage, "input_tokens") + count(usage, "cache_creation_input_tokens");
        r.cached = count(usage, "cache_read_input_tokens");
        r.output = count(usage, "output_tokens");
        byKey.insert(r.key, std::move(r)); // a reply repeated over lines counts once, as its last line
    });
    return byKey.values();
}

UsageParser::CodexUsage UsageParser::codex(const QString& path)
{
    QHash<QString, UsageRecord> byKey;
    QMap<int, UsageLimit> byWindow;
    QString model = QStringLiteral("codex");
    forEachFileLine(path, [&](const char* data, size_t size) {
        if (!has(data, size, "\"token_count\"") && !has(data, size, "\"turn_context\""))
            return;
        const auto o = parseRecord(data, size);
        if (!o)
            return;
        const auto payload = objectField(*o, "payload");
        if (!payload)
            return;
        if (textIs(*o, "type", "turn_context")) {
            if (const auto m = text(*payload, "model"))
                model = toQString(*m);
            return;
        }
        if (!textIs(*payload, "type", "token_count"))
            return;
        const auto date = dateField(*o, "timestamp");
        if (!date)
            return;
        if (const auto limits = objectField(*payload, "rate_limits")) {
            for (const std::string_view name : {std::string_view("primary"), std::string_view("secondary")}) {
                const auto window = objectField(*limits, name);
                if (!window)
                    continue;
                const auto used = number(*window, "used_percent");
                const auto minutes = number(*window, "window_minutes");
                if (!used || !minutes)
                    continue;
                UsageLimit limit;
                limit.usedPercent = *used;
                limit.windowMinutes = int(count(window, "window_minutes"));
                if (const auto resets = number(*window, "resets_at"))
                    limit.resetsAt = fromSeconds(*resets);
                limit.date = *date;
                byWindow.insert(limit.windowMinutes, limit);
            }
        }
        const auto info = objectField(*payload, "info");
        const auto total = info ? objectField(*info, "total_token_usage") : std::nullopt;
        const auto last = info ? objectField(*info, "last_token_usage") : std::nullopt;
        if (!total || !last)
            return;
        const QString key = QLatin1String("codex:") + QString::number(count(total, "total_tokens")) + QLatin1Char(':')
                            + QString::number(count(total, "input_tokens")) + QLatin1Char(':')
                            + QString::number(count(total, "output_tokens"));
        if (byKey.contains(key))
            return; // the same running totals again: the reply was already counted
        UsageRecord r;
        r.key = key;
        r.date = *date;
        r.family = Family::openai;
        r.model = model;
        r.cached = count(last, "cached_input_tokens");
        r.input = std::max<qint64>(0, count(last, "input_tokens") - r.cached);
        r.output = count(last, "output_tokens");
        byKey.insert(key, std::move(r));
    });
    return {byKey.values(), byWindow.values()};
}

std::optional<QString> UsageParser::lastModel(const QString& path, Source source)
{
    const bool claudeRules = source == Source::claude;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO under a log's name cannot hang the read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    const FileCloser closer(fd);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const qint64 size = end < 0 ? 0 : qint64(end);

    // The tail first; further back only when it holds no answer. Going back
    // block by block from the end gives what reading the whole file would,
    // without holding a log of many GB in memory: the line cut at a block's
    // start is completed by the block before it.
    constexpr qint64 kTail = 1000000;
    constexpr qint64 kBlock = qint64(8) << 20;
    qint64 blockEnd = size;
    qint64 span = kTail;
    QByteArray carry; // the start of a line whose beginning lies in an earlier block
    QByteArray block;
    for (;;) {
        const qint64 blockBegin = std::max<qint64>(0, blockEnd - span);
        if (!readRange(fd, blockBegin, blockEnd, block) || block.size() < blockEnd - blockBegin)
            return std::nullopt; // a failed, empty or short read ends the search
        block += carry;
        carry.clear();
        const char* const data = block.constData();
        qsizetype stop = block.size();
        for (;;) {
            const void* nl = stop > 0 ? ::memrchr(data, '\n', size_t(stop)) : nullptr;
            const qsizetype from = nl ? qsizetype(static_cast<const char*>(nl) - data) + 1 : 0;
            if (!nl && blockBegin > 0) {
                carry = block.left(stop); // whole only with the block before it
                break;
            }
            if (stop > from) {
                if (auto model = modelOfLine(QByteArrayView(data + from, stop - from), claudeRules))
                    return model;
            }
            if (!nl)
                break;
            stop = from - 1;
        }
        if (blockBegin == 0)
            return std::nullopt;
        blockEnd = blockBegin;
        span = kBlock;
    }
}
