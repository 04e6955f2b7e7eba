// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ScanCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string_view>

#include <simdjson.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "base/Parallel.h"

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

std::optional<ScanCacheMap> ScanCache::decode(const QByteArray& json)
{
    // simdjson reads the file's text straight into records: no tree of Qt
    // values beside them. The parser reads a little past the text's end: a
    // text with that much room after it (readFile leaves it) is read where
    // it is, any other is copied into a padded buffer first.
    simdjson::dom::parser parser;
    element root;
    const bool padded = json.capacity() - json.size() > qsizetype(simdjson::SIMDJSON_PADDING);
    if (parser.parse(json.constData(), size_t(json.size()), !padded).get(root))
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

std::optional<ScanCacheMap> ScanCache::readFile(const QString& path)
{
    // Only a regular file: a named pipe in its place would block the read.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING) + 1;
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() - padding)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + padding);
    bytes.resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    // A file that shrank while it was read is decoded as far as it came
    // (and then most likely fails to); one that grew is taken as it was.
    bytes.resize(qsizetype(got));
    file.close();
    return decode(bytes);
}
