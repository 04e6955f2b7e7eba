// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <algorithm>
#include <cstring>

#include <QMutex>
#include <QMutexLocker>

#include "base/ByteSearch.h"
#include "base/Text.h"
#include "catalogue/JsonLine.h"
#include "catalogue/Paths.h"
#include "catalogue/ScannerSteps.h"

using namespace JsonLine;
using namespace std::string_view_literals;

namespace {

constexpr qsizetype kIdLength = 36;
constexpr size_t kShortLine = 4000;

constexpr std::string_view kArgumentKeys[] = {"description"sv, "command"sv, "cmd"sv, "path"sv, "query"sv};

// The thread-title map, replaced whole by each load.
QMutex& titlesMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QString>& titlesSlot()
{
    static QHash<QString, QString> titles;
    return titles;
}

// A line can only matter to the scan when it holds a message item or the
// session header. A long line is read only when it holds one of the two
// tokens: the tool's outputs and reasoning records, which make the long
// lines, hold neither outside their escaped string values. A shorter one is
// read too when it holds a \u escape, so the test only leaves out lines
// that cannot hold "message" or "session_meta" as a string.
bool mayMatterToScan(const char* data, size_t size)
{
    if (size <= kShortLine)
        return ByteSearch::containsAny(data, size, {"\"message\""sv, "\"session_meta\""sv, "\\u"sv});
    return ByteSearch::containsAny(data, size, {"\"message\""sv, "\"session_meta\""sv});
}

bool isMessageWithRole(object payload, std::string_view role, array& content)
{
    if (text(payload, "type"sv) != "message"sv || text(payload, "role"sv) != role)
        return false;
    const auto parts = arrayField(payload, "content"sv);
    if (!parts || !allObjects(*parts))
        return false;
    content = *parts;
    return true;
}

std::optional<QString> userText(object payload)
{
    array content;
    if (!isMessageWithRole(payload, "user"sv, content))
        return std::nullopt;
    QStringList pieces;
    for (element p : content) {
        const object part = *asObject(p);
        const auto type = text(part, "type"sv);
        if (type == "input_text"sv) {
            const QString t = Scanner::trimmed(toQString(text(part, "text"sv).value_or(""sv)));
            if (t.isEmpty() || t.startsWith(u'<') || t.startsWith(QLatin1String("# AGENTS.md")))
                continue;
            pieces.append(t);
        } else if (type == "input_image"sv) {
            pieces.append(QStringLiteral("[imagen]"));
        }
    }
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(u'\n');
}

// Whether userText() gives a text, without making it when each piece's
// first non-blank character is ASCII (white space is the same for both
// then: what QString::trimmed() takes away in ASCII).
bool hasUserText(object payload)
{
    array content;
    if (!isMessageWithRole(payload, "user"sv, content))
        return false;
    for (element p : content) {
        const object part = *asObject(p);
        const auto type = text(part, "type"sv);
        if (type == "input_image"sv)
            return true;
        if (type != "input_text"sv)
            continue;
        const std::string_view t = text(part, "text"sv).value_or(""sv);
        const auto lead = std::find_if(t.begin(), t.end(), [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
        if (lead == t.end())
            continue;
        if (static_cast<unsigned char>(*lead) >= 0x80)
            return userText(payload).has_value();
        const std::string_view rest = t.substr(size_t(lead - t.begin()));
        if (!rest.starts_with('<') && !rest.starts_with("# AGENTS.md"sv))
            return true;
    }
    return false;
}

// Whether assistantText() gives a text; makes none of it.
bool hasAssistantText(object payload)
{
    array content;
    if (!isMessageWithRole(payload, "assistant"sv, content))
        return false;
    for (element p : content) {
        const object part = *asObject(p);
        if (text(part, "type"sv) != "output_text"sv)
            continue;
        if (const auto t = text(part, "text"sv); t && !Scanner::isBlank(*t))
            return true;
    }
    return false;
}

std::optional<QString> assistantText(object payload)
{
    array content;
    if (!isMessageWithRole(payload, "assistant"sv, content))
        return std::nullopt;
    QString joined;
    bool first = true;
    for (element p : content) {
        const object part = *asObject(p);
        if (text(part, "type"sv) != "output_text"sv)
            continue;
        const auto t = text(part, "text"sv);
        if (!t)
            continue;
        if (!first)
            joined += u'\n';
        joined += toQString(*t);
        first = false;
    }
    if (Scanner::trimmed(joined).isEmpty())
        return std::nullopt;
    return joined;
}

// What a tool call acts on: the first describing key of its JSON
// arguments, else its raw input.
QString callDetail(object payload)
{
    if (const auto args = text(payload, "arguments"sv)) {
        // A parser of its own: the record's element must stay valid.
        thread_local Parser argumentsParser;
        if (const auto parsed = argumentsParser.parse(QByteArrayView(args->data(), qsizetype(args->size())))) {
            if (const auto obj = asObject(*parsed)) {
                for (std::string_view key : kArgumentKeys) {
                    if (const auto value = field(*obj, key)) {
                        if (const auto s = JsonLine::text(*value))
                            return toQString(*s);
                        return QString::fromStdString(simdjson::minify(*value));
                    }
                }
                return {};
            }
        }
    }
    if (const auto input = text(payload, "input"sv))
        return toQString(*input);
    return {};
}

} // namespace

// What a record's head tells the scan: it reads the session header and
// the response items that are messages; any other record (its first
// "type" another one, or a response item whose payload's first "type" is
// not "message") gives nothing. Asked for it, the payload's first "role"
// is read on the way, wherever it stands among the payload's members.
JsonHead::Verdict Scanner::codexHead(const char* data, size_t size, bool* otherRole)
{
    using JsonHead::Reader;
    using JsonHead::Verdict;
    const auto verdictOf = [](Reader::Step step) {
        return step == Reader::Step::end ? Verdict::skip : Verdict::unknown;
    };
    if (otherRole)
        *otherRole = false;
    Reader head(data, size);
    // The first "payload" is the one the scan reads: it must not come
    // before the type, where it would be stepped over.
    if (const auto step = JsonHead::find(head, "type"sv, "payload"sv); step != Reader::Step::member)
        return verdictOf(step);
    if (head.kind() != Reader::Kind::string)
        return Verdict::skip;
    std::string_view type;
    if (!head.string(type))
        return Verdict::unknown;
    if (type == "session_meta"sv)
        return Verdict::read;
    if (type != "response_item"sv)
        return Verdict::skip;
    if (const auto step = JsonHead::find(head, "payload"sv); step != Reader::Step::member)
        return verdictOf(step);
    if (head.kind() != Reader::Kind::object)
        return Verdict::skip;
    head.enter();
    // The payload's members up to its first "type" and, when asked, its
    // first "role"; a later member of either key is stepped over.
    std::optional<Verdict> verdict;
    bool roleWanted = otherRole != nullptr;
    while (!verdict || roleWanted) {
        std::string_view key;
        const Reader::Step step = head.next(key);
        if (step != Reader::Step::member)
            return verdict.value_or(verdictOf(step));
        if (!verdict && key == "type"sv) {
            if (head.kind() != Reader::Kind::string)
                return Verdict::skip;
            std::string_view item;
            if (!head.string(item))
                return Verdict::unknown;
            if (item != "message"sv)
                return Verdict::skip;
            verdict = Verdict::read;
            continue;
        }
        if (roleWanted && key == "role"sv) {
            // Only a role without escapes is told; any other leaves the
            // answer to the parse.
            roleWanted = false;
            Reader value = head;
            std::string_view role;
            if (head.kind() == Reader::Kind::string && value.string(role)) {
                *otherRole = role != "user"sv;
                head = value;
                continue;
            }
        }
        if (!head.skip())
            return verdict.value_or(Verdict::unknown);
    }
    return *verdict;
}

void Scanner::loadCodexTitles()
{
    QHash<QString, QString> titles;
    const QString files[] = {Paths::archive() + QLatin1String("/codex/session_index.jsonl"),
                             Paths::codexDir() + QLatin1String("/session_index.jsonl")};
    for (const QString& file : files) {
        forEachFileLine(file, [&](const char* data, size_t size) {
            const auto obj = parseRecord(data, size);
            if (!obj)
                return;
            const auto id = text(*obj, "id"sv);
            const auto name = text(*obj, "thread_name"sv);
            if (id && name && !name->empty())
                titles.insert(toQString(*id), toQString(*name));
        });
    }
    QMutexLocker lock(&titlesMutex());
    titlesSlot() = std::move(titles);
}

QHash<QString, QString> Scanner::codexTitles()
{
    QMutexLocker lock(&titlesMutex());
    return titlesSlot();
}

std::optional<SessionInfo> Scanner::scanCodex(const QString& path, Depth depth)
{
    SessionInfo info;
    const QString name = baseName(path);
    info.id = Text::longerThan(name, kIdLength - 1) ? Text::graphemeSuffix(name, kIdLength) : name;
    const Attrs a = attrs(path);
    info.source = Source::codex;
    info.size = a.size;
    info.mtime = a.mtime;
    info.inOrigin = true;
    info.archived = false;
    bool headerSeen = false;
    const bool line = depth == Depth::line;

    forEachFileLine(
        path,
        [&](const char* data, size_t size) {
            // What a listing line prints takes nothing from an answer after
            // the first counted one: a response item whose payload's first
            // role is not "user" (it gives no user text).
            bool otherRole = false;
            const JsonHead::Verdict head =
                codexHead(data, size, line && info.assistantCount > 0 ? &otherRole : nullptr);
            if (head == JsonHead::Verdict::skip || otherRole
                || (head == JsonHead::Verdict::unknown && !mayMatterToScan(data, size)))
                return;
            const auto record = parseRecord(data, size);
            if (!record)
                return;
            const auto type = text(*record, "type"sv);
            const auto payload = objectField(*record, "payload"sv);
            if (!type || !payload)
                return;
            if (*type == "session_meta"sv) {
                if (headerSeen)
                    return;
                headerSeen = true;
                if (const auto id = text(*payload, "id"sv))
                    info.id = toQString(*id);
                if (const auto cwd = text(*payload, "cwd"sv))
                    info.cwd = toQString(*cwd);
                if (line)
                    return;
                if (const auto git = objectField(*payload, "git"sv))
                    if (const auto branch = text(*git, "branch"sv))
                        info.gitBranch = toQString(*branch);
                if (const auto ts = text(*payload, "timestamp"sv))
                    touch(info, parseDateBytes(*ts));
                return;
            }
            if (*type != "response_item"sv)
                return;
            const auto ts = text(*record, "timestamp"sv);
            const std::optional<QDateTime> time = ts && !line ? parseDateBytes(*ts) : std::nullopt;
            if (!wantsPromptText(info, depth)) {
                if (hasUserText(*payload)) {
                    ++info.userCount;
                    touch(info, time);
                    return;
                }
            } else if (const auto user = userText(*payload)) {
                addPrompt(info, *user, depth);
                touch(info, time);
                return;
            }
            if (hasAssistantText(*payload)) {
                if (!line || info.assistantCount == 0)
                    ++info.assistantCount;
                touch(info, time);
            }
        },
        [](const char* data, size_t size) { return codexHead(data, size) == JsonHead::Verdict::skip; });

    if (!usableId(info.id))
        return std::nullopt;
    info.aiTitle = codexTitles().value(info.id);
    if (info.userCount == 0 && info.assistantCount == 0)
        return std::nullopt;
    return info;
}

QList<Entry> Scanner::transcriptCodex(const QString& path)
{
    QList<Entry> entries;
    forEachFileLine(path, [&](const char* data, size_t size) {
        const auto record = parseRecord(data, size);
        if (!record || text(*record, "type"sv) != "response_item"sv)
            return;
        const auto payload = objectField(*record, "payload"sv);
        if (!payload)
            return;
        const auto ts = text(*record, "timestamp"sv);
        const std::optional<QDateTime> time = ts ? parseDateBytes(*ts) : std::nullopt;
        const int id = int(entries.size());
        if (const auto user = userText(*payload)) {
            entries.append(Entry{id, Entry::Kind::user, clip(*user), time});
        } else if (const auto answer = assistantText(*payload)) {
            entries.append(Entry{id, Entry::Kind::assistant, clip(*answer), time});
        } else if (const auto itemType = text(*payload, "type"sv); itemType && itemType->ends_with("call"sv)) {
            const auto name = text(*payload, "name"sv);
            const QString label = toQString(name ? *name : *itemType);
            entries.append(Entry{id, Entry::Kind::tool,
                                 label + QLatin1String("  ") + Text::graphemePrefix(callDetail(*payload), 200), time});
        }
    });
    return entries;
}
