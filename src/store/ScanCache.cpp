// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ScanCache.h"

#include <cmath>
#include <limits>
#include <string_view>

#include <simdjson.h>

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
    // values beside them. The parser copies the text into its padded buffer.
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(json.constData(), size_t(json.size()), true).get(root))
        return std::nullopt;
    object members;
    if (root.get_object().get(members))
        return std::nullopt;
    ScanCacheMap map;
    map.reserve(qsizetype(members.size()));
    for (const auto member : members) {
        std::optional<SessionInfo> record = recordOf(member.value);
        if (!record)
            return std::nullopt;
        map.insert(text(member.key), std::move(*record));
    }
    return map;
}
