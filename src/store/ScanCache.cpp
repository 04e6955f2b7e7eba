// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ScanCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string_view>

#include <simdjson.h>

#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Parallel.h"
#include "base/UniqueFd.h"
#include "catalogue/MappedRead.h"

#include "store/JsonMap.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool readText(const object& o, std::string_view key, QString& out)
{
    std::string_view s;
    if (o[key].get_string().get(s))
        return false;
    out = text(s);
    return true;
}

bool readNumber(const object& o, std::string_view key, double& out)
{
    const auto value = o[key];
    if (value.error() || !value.is_number())
        return false;
    return !value.get_double().get(out);
}

template <typename Int>
bool readInt(const object& o, std::string_view key, Int& out)
{
    double d = 0;
    if (!readNumber(o, key, d) || !std::isfinite(d) || d != std::floor(d) || d < double(std::numeric_limits<Int>::min())
        || d > double(std::numeric_limits<Int>::max()))
        return false;
    out = Int(d);
    return true;
}

bool readBool(const object& o, std::string_view key, bool& out)
{
    return !o[key].get_bool().get(out);
}

std::optional<QDateTime> readDateOf(const object& o, std::string_view key)
{
    double seconds = 0;
    if (!readNumber(o, key, seconds))
        return std::nullopt;
    return readDate(QJsonValue(seconds));
}

// The record as sessionInfoFromJson reads it, from simdjson's tree: every
// member present with its type, a known source, dates that are dates.
std::optional<SessionInfo> recordOf(const element& value)
{
    object o;
    if (value.get_object().get(o))
        return std::nullopt;
    SessionInfo s;
    QString source;
    if (!readText(o, "id", s.id) || !readText(o, "source", source) || !readText(o, "relPath", s.relPath)
        || !readText(o, "projectDir", s.projectDir) || !readText(o, "cwd", s.cwd)
        || !readText(o, "gitBranch", s.gitBranch) || !readText(o, "aiTitle", s.aiTitle)
        || !readText(o, "customTitle", s.customTitle) || !readText(o, "firstPrompt", s.firstPrompt))
        return std::nullopt;
    const auto src = sourceFromRawValue(source);
    if (!src)
        return std::nullopt;
    s.source = *src;
    simdjson::dom::array prompts;
    if (o["prompts"].get_array().get(prompts))
        return std::nullopt;
    s.prompts.reserve(qsizetype(prompts.size()));
    for (element p : prompts) {
        std::string_view prompt;
        if (p.get_string().get(prompt))
            return std::nullopt;
        s.prompts.append(text(prompt));
    }
    // The first prompt is most often the first of the prompts as well: one
    // string for both then, not two copies of the same text.
    if (!s.prompts.isEmpty() && s.prompts.constFirst() == s.firstPrompt)
        s.firstPrompt = s.prompts.constFirst();
    // start and end may be absent, but a present one must be a date.
    for (auto [key, slot] :
         {std::pair{std::string_view("start"), &s.start}, std::pair{std::string_view("end"), &s.end}}) {
        if (o[key].error() == simdjson::NO_SUCH_FIELD)
            continue;
        *slot = readDateOf(o, key);
        if (!*slot)
            return std::nullopt;
    }
    const auto mtime = readDateOf(o, "mtime");
    if (!mtime)
        return std::nullopt;
    s.mtime = *mtime;
    if (!readInt(o, "userCount", s.userCount) || !readInt(o, "assistantCount", s.assistantCount)
        || !readInt(o, "size", s.size) || !readBool(o, "inOrigin", s.inOrigin) || !readBool(o, "archived", s.archived))
        return std::nullopt;
    return s;
}

} // namespace

QByteArray ScanCache::encode(const ScanCacheMap& cache)
{
    return JsonMap::encode(cache);
}

namespace {

// The records of `size` bytes of JSON at `bytes`; `padded`: the parser may
// read SIMDJSON_PADDING bytes past them.
std::optional<ScanCacheMap> decodeText(const char* bytes, size_t size, bool padded)
{
    // simdjson reads the file's text straight into records: no tree of Qt
    // values beside them.
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(bytes, size, !padded).get(root))
        return std::nullopt;
    object members;
    if (root.get_object().get(members))
        return std::nullopt;
    // The records are made on several threads (half the cores: the window
    // is being shown meanwhile) from the parser's read-only tree, then
    // taken in in file order, so a path given twice keeps its last record.
    std::vector<std::pair<std::string_view, element>> entries;
    entries.reserve(members.size());
    for (const auto member : members)
        entries.emplace_back(member.key, member.value);
    const qsizetype n = qsizetype(entries.size());
    std::vector<QString> paths(entries.size());
    std::vector<std::optional<SessionInfo>> records(entries.size());
    std::atomic<bool> broken = false;
    const qsizetype step = std::max<qsizetype>(64, n / 64);
    Parallel::forEach((n + step - 1) / step,
                      [&](qsizetype chunk) {
                          for (qsizetype i = chunk * step; i < std::min(n, (chunk + 1) * step) && !broken; ++i) {
                              records[size_t(i)] = recordOf(entries[size_t(i)].second);
                              if (!records[size_t(i)])
                                  broken = true;
                              else
                                  paths[size_t(i)] = text(entries[size_t(i)].first);
                          }
                      },
                      std::max(1, QThread::idealThreadCount() / 2));
    if (broken)
        return std::nullopt;
    ScanCacheMap map;
    map.reserve(n);
    for (size_t i = 0; i < entries.size(); ++i)
        map.insert(std::move(paths[i]), std::move(*records[i]));
    return map;
}

// The file at `path` mapped and decoded. The mapping stands at the start
// of a reserved range of zeros at least the parser's padding longer, so
// the parser reads the file where it is, without a copy. The file is
// replaced whole when the cache is written, never cut short in place; one
// cut short meanwhile reads as zeros past its new end and fails to decode.
std::optional<ScanCacheMap> readNow(const QString& path)
{
    // Only a regular file, told from the opened file itself: a named pipe
    // in its place opens without waiting for a writer and is refused.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    const size_t size = size_t(st.st_size);
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t reserved = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
    void* const range = ::mmap(nullptr, reserved, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        return std::nullopt;
    std::optional<ScanCacheMap> map;
    if (::mmap(range, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd.fd, 0) != MAP_FAILED) {
        const MappedReadGuard guard(range, reserved);
        map = decodeText(static_cast<const char*>(range), size, true);
    }
    ::munmap(range, reserved);
    return map;
}

// The one read ahead of the program's start.
struct
{
    std::mutex mutex;
    QString path;
    QFuture<std::optional<ScanCacheMap>> result; // until taken
} g_ahead;

} // namespace

std::optional<ScanCacheMap> ScanCache::decode(const QByteArray& json)
{
    // The parser reads a little past the text's end: a text with that much
    // room after it is read where it is, any other is copied into a padded
    // buffer first.
    const bool padded = json.capacity() - json.size() > qsizetype(simdjson::SIMDJSON_PADDING);
    return decodeText(json.constData(), size_t(json.size()), padded);
}

std::optional<ScanCacheMap> ScanCache::readFile(const QString& path)
{
    {
        // The read ahead for this file, when one was started.
        const std::lock_guard lock(g_ahead.mutex);
        if (g_ahead.result.isValid() && g_ahead.path == path) {
            QFuture<std::optional<ScanCacheMap>> ahead = std::exchange(g_ahead.result, {});
            return ahead.takeResult();
        }
    }
    return readNow(path);
}

ScanCache::ReadAhead::ReadAhead(const QString& path)
{
    const std::lock_guard lock(g_ahead.mutex);
    g_ahead.path = path;
    g_ahead.result = QtConcurrent::run([path] { return readNow(path); });
}

ScanCache::ReadAhead::~ReadAhead()
{
    QFuture<std::optional<ScanCacheMap>> left;
    {
        const std::lock_guard lock(g_ahead.mutex);
        left = std::exchange(g_ahead.result, {});
        g_ahead.path.clear();
    }
    // Not taken: the reading ends before the program does.
    left.waitForFinished();
}
