// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <cstring>
#include <string>

#include "base/ByteSearch.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/JsonLine.h"
#include "catalogue/ScannerSteps.h"

using namespace JsonLine;
using namespace std::string_view_literals;

namespace {

// Lines up to this size are parsed as they come; longer ones (tool
// outputs of hundreds of KB) only when a byte search says they can matter.
constexpr size_t kShortLine = 4000;

// Keys of a tool call's input that say what it acts on, in order.
constexpr std::string_view kInputKeys[] = {"description"sv, "command"sv, "file_path"sv, "url"sv,
                                           "query"sv,       "prompt"sv,  "pattern"sv};

// Whether a long line carries one of the four record types the scan reads:
// one pass over the `"type":"` occurrences.
bool hasScannedType(const char* data, size_t size)
{
    constexpr std::string_view lead = "\"type\":\""sv;
    constexpr std::string_view types[] = {"user\""sv, "assistant\""sv, "ai-title\""sv, "custom-title\""sv};
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        const char* hit = ByteSearch::find(p, size_t(end - p), lead);
        if (!hit)
            return false;
        const char* after = hit + lead.size();
        const std::string_view rest(after, size_t(end - after));
        for (std::string_view t : types)
            if (rest.starts_with(t))
                return true;
        p = after;
    }
    return false;
}

// The typed text of a user record, or nothing for tool results, meta
// records and text the tool itself writes into the conversation.
std::optional<QString> humanText(object record)
{
    if (isTrue(record, "isSidechain"sv) || isTrue(record, "isMeta"sv))
        return std::nullopt;
    bool human = false;
    if (const auto origin = objectField(record, "origin"sv)) {
        if (const auto kind = text(*origin, "kind"sv)) {
            if (*kind != "human"sv)
                return std::nullopt;
            human = true;
        }
    }
    const auto message = objectField(record, "message"sv);
    if (!message)
        return std::nullopt;

    QString raw;
    if (const auto content = field(*message, "content"sv)) {
        array parts;
        if (const auto s = JsonLine::text(*content)) {
            raw = toQString(*s);
        } else if (!content->get_array().get(parts) && allObjects(parts)) {
            for (element part : parts)
                if (text(*asObject(part), "type"sv) == "tool_result"sv)
                    return std::nullopt;
            bool first = true;
            for (element part : parts) {
                const object o = *asObject(part);
                const auto type = text(o, "type"sv);
                QString piece;
                if (type == "text"sv) {
                    const auto t = text(o, "text"sv);
                    if (!t)
                        continue;
                    piece = toQString(*t);
                } else if (type == "image"sv) {
                    piece = QStringLiteral("[imagen]");
                } else {
                    continue;
                }
                if (!first)
                    raw += u'\n';
                raw += piece;
                first = false;
            }
        }
    }
    const QString typed = Scanner::trimmed(raw);
    if (typed.isEmpty())
        return std::nullopt;
    if (human)
        return typed;
    if (typed.startsWith(u'<') || typed.startsWith(QLatin1String("Base directory for this skill")))
        return std::nullopt;
    return typed;
}

// What humanText() tells of a text piece from its first non-blank byte:
// the piece is blank, it starts with an ASCII character (which, with the
// bytes after it, decides), or with another character (only the text
// itself can tell whether that one is blank).
enum class Lead { blank, ascii, other };

Lead leadOf(std::string_view utf8, std::string_view& rest)
{
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        if (static_cast<unsigned char>(c) >= 0x80)
            return Lead::other;
        rest = utf8.substr(i);
        return Lead::ascii;
    }
    return Lead::blank;
}

// Whether humanText() gives a text, without making it when the message's
// first non-blank character is ASCII (white space is the same for both
// then: what QString::trimmed() takes away in ASCII).
bool isHumanText(object record)
{
    if (isTrue(record, "isSidechain"sv) || isTrue(record, "isMeta"sv))
        return false;
    bool human = false;
    if (const auto origin = objectField(record, "origin"sv)) {
        if (const auto kind = text(*origin, "kind"sv)) {
            if (*kind != "human"sv)
                return false;
            human = true;
        }
    }
    const auto message = objectField(record, "message"sv);
    if (!message)
        return false;
    const auto content = field(*message, "content"sv);
    if (!content)
        return false;
    // The typed text from its first non-blank byte on, within one piece:
    // the pieces are joined by a line break, so no prefix runs across them.
    std::string_view rest;
    Lead lead = Lead::blank;
    array parts;
    if (const auto s = JsonLine::text(*content)) {
        lead = leadOf(*s, rest);
    } else if (!content->get_array().get(parts) && allObjects(parts)) {
        for (element part : parts)
            if (text(*asObject(part), "type"sv) == "tool_result"sv)
                return false;
        for (element part : parts) {
            const object o = *asObject(part);
            const auto type = text(o, "type"sv);
            if (type == "text"sv) {
                const auto t = text(o, "text"sv);
                if (!t)
                    continue;
                lead = leadOf(*t, rest);
            } else if (type == "image"sv) {
                return true; // "[imagen]"
            } else {
                continue;
            }
            if (lead != Lead::blank)
                break;
        }
    }
    switch (lead) {
    case Lead::blank:
        return false;
    case Lead::other:
        return humanText(record).has_value();
    case Lead::ascii:
        break;
    }
    return human || !(rest.starts_with('<') || rest.starts_with("Base directory for this skill"sv));
}

// The scan's running state beside the record: the branch as raw bytes, so
// that a repeated branch is compared without making a text of it.
struct ScanState
{
    SessionInfo info;
    std::string branch;
    Scanner::Depth depth = Scanner::Depth::full;
};

// The members of a record that the scan reads first, each the first of its
// key (what a look-up by key gives), from one pass over the record.
struct RecordFields
{
    std::optional<element> type;
    std::optional<element> isSidechain;
    std::optional<element> timestamp;
    std::optional<element> cwd;
    std::optional<element> gitBranch;
    std::optional<element> aiTitle;
    std::optional<element> customTitle;
};

RecordFields fieldsOf(object record)
{
    RecordFields f;
    for (const simdjson::dom::key_value_pair member : record) {
        const std::string_view key = member.key;
        std::optional<element>* slot = nullptr;
        switch (key.size()) {
        case 3:
            slot = key == "cwd"sv ? &f.cwd : nullptr;
            break;
        case 4:
            slot = key == "type"sv ? &f.type : nullptr;
            break;
        case 7:
            slot = key == "aiTitle"sv ? &f.aiTitle : nullptr;
            break;
        case 9:
            slot = key == "timestamp"sv ? &f.timestamp : key == "gitBranch"sv ? &f.gitBranch : nullptr;
            break;
        case 11:
            slot = key == "isSidechain"sv ? &f.isSidechain : key == "customTitle"sv ? &f.customTitle : nullptr;
            break;
        default:
            break;
        }
        if (slot && !*slot)
            *slot = member.value;
    }
    return f;
}

std::optional<std::string_view> textOf(const std::optional<element>& e)
{
    return e ? JsonLine::text(*e) : std::nullopt;
}

void processLine(const char* data, size_t size, ScanState& state)
{
    const auto record = parseRecord(data, size);
    if (!record)
        return;
    const RecordFields fields = fieldsOf(*record);
    const auto type = textOf(fields.type);
    if (!type)
        return;
    SessionInfo& info = state.info;
    if (*type == "ai-title"sv) {
        if (const auto t = textOf(fields.aiTitle))
            info.aiTitle = toQString(*t);
        return;
    }
    if (*type == "custom-title"sv) {
        if (const auto t = textOf(fields.customTitle))
            info.customTitle = toQString(*t);
        return;
    }
    const bool isUser = *type == "user"sv;
    if (!isUser && *type != "assistant"sv)
        return;
    bool sidechain = false;
    if (fields.isSidechain && !fields.isSidechain->get_bool().get(sidechain) && sidechain)
        return;
    const bool line = state.depth == Scanner::Depth::line;
    if (!line)
        if (const auto ts = textOf(fields.timestamp))
            Scanner::touch(info, parseDateBytes(*ts));
    if (info.cwd.isEmpty())
        if (const auto cwd = textOf(fields.cwd))
            info.cwd = toQString(*cwd);
    if (const auto branch = textOf(fields.gitBranch); !line && branch && !branch->empty() && *branch != state.branch) {
        state.branch.assign(branch->data(), branch->size());
        info.gitBranch = toQString(*branch);
    }
    if (!isUser) {
        if (!line || info.assistantCount == 0)
            ++info.assistantCount;
        return;
    }
    if (!Scanner::wantsPromptText(info, state.depth)) {
        if (isHumanText(*record))
            ++info.userCount;
        return;
    }
    if (const auto typed = humanText(*record))
        Scanner::addPrompt(info, *typed, state.depth);
}

QString toolDetail(object part)
{
    const auto input = objectField(part, "input"sv);
    if (!input)
        return {};
    for (std::string_view key : kInputKeys) {
        if (const auto value = field(*input, key)) {
            const auto s = text(*value);
            return s ? toQString(*s) : QString();
        }
    }
    return {};
}

// claudeHead() of the record `head` is at the start of, with the record's
// type when the verdict is `read` (`head` then just after it, with no
// "message" member before it).
JsonHead::Verdict headOf(JsonHead::Reader& head, std::string_view& type)
{
    using JsonHead::Reader;
    using JsonHead::Verdict;
    // The tool writes an answer's message before its type; the record is
    // parsed then, its message not stepped over first.
    switch (JsonHead::find(head, "type"sv, "message"sv)) {
    case Reader::Step::member:
        break;
    case Reader::Step::end:
        return Verdict::skip;
    case Reader::Step::unknown:
        return Verdict::unknown;
    }
    if (head.kind() != Reader::Kind::string)
        return Verdict::skip;
    if (!head.string(type))
        return Verdict::unknown;
    return type == "user"sv || type == "assistant"sv || type == "ai-title"sv || type == "custom-title"sv
               ? Verdict::read
               : Verdict::skip;
}

// Whether the record's message (its first "message", which `head`, just
// after its type, has not passed) has a content list whose first element
// is an object of type "tool_result": a tool's output, which humanText()
// never takes, nor counts, whatever else the record holds (a list with a
// tool result or an element that is no object gives no text).
bool isToolResult(JsonHead::Reader& head)
{
    using JsonHead::Reader;
    std::string_view type;
    return JsonHead::find(head, "message"sv) == Reader::Step::member && head.enter()
           && JsonHead::find(head, "content"sv) == Reader::Step::member && head.enterFirstObject()
           && JsonHead::find(head, "type"sv) == Reader::Step::member && head.string(type) && type == "tool_result"sv;
}

} // namespace

// What a record's head tells the scan: only the four record types of
// hasScannedType() are read; a record whose first "type" is another one,
// or not a text, or that has none, gives nothing.
JsonHead::Verdict Scanner::claudeHead(const char* data, size_t size)
{
    JsonHead::Reader head(data, size);
    std::string_view type;
    return headOf(head, type);
}

std::optional<SessionInfo> Scanner::scanClaude(const QString& path, const QString& projectDir, Depth depth)
{
    const Attrs a = attrs(path);
    ScanState state;
    state.depth = depth;
    SessionInfo& info = state.info;
    info.id = baseName(path);
    if (!usableId(info.id))
        return std::nullopt;
    info.source = Source::claude;
    info.projectDir = projectDir;
    info.size = a.size;
    info.mtime = a.mtime;
    info.inOrigin = true;
    info.archived = false;

    // A long line holding a tool result is dropped whatever else it holds;
    // so is a line whose start does: it is longer still.
    const auto toolResult = [](const char* data, size_t size) {
        return size > kShortLine && ByteSearch::contains(data, size, "\"tool_result\""sv);
    };
    forEachFileLine(
        path,
        [&](const char* data, size_t size) {
            JsonHead::Reader reader(data, size);
            std::string_view type;
            const JsonHead::Verdict head = headOf(reader, type);
            if (head == JsonHead::Verdict::skip)
                return;
            // Once the folder is known, what a listing line prints takes
            // nothing more from an answer after the first counted one, nor
            // from a tool's output.
            if (depth == Depth::line && head == JsonHead::Verdict::read && !info.cwd.isEmpty()
                && ((type == "assistant"sv && info.assistantCount > 0) || (type == "user"sv && isToolResult(reader))))
                return;
            if (toolResult(data, size) || (size > kShortLine && !hasScannedType(data, size)))
                return;
            processLine(data, size, state);
        },
        [&](const char* data, size_t size) {
            return claudeHead(data, size) == JsonHead::Verdict::skip || toolResult(data, size);
        });

    if (info.userCount == 0 && info.assistantCount == 0 && info.aiTitle.isEmpty())
        return std::nullopt;
    return info;
}

QList<Entry> Scanner::transcriptClaude(const QString& path)
{
    QList<Entry> entries;
    auto append = [&](Entry::Kind kind, QString text, const std::optional<QDateTime>& time) {
        entries.append(Entry{int(entries.size()), kind, std::move(text), time});
    };
    forEachFileLine(path, [&](const char* data, size_t size) {
        const auto record = parseRecord(data, size);
        if (!record)
            return;
        const auto type = text(*record, "type"sv);
        if (type != "user"sv && type != "assistant"sv)
            return;
        if (isTrue(*record, "isSidechain"sv))
            return;
        const auto stamp = field(*record, "timestamp"sv);
        const std::optional<std::string_view> stampText = stamp ? JsonLine::text(*stamp) : std::nullopt;
        const std::optional<QDateTime> time = stampText ? parseDateBytes(*stampText) : std::nullopt;

        if (type == "user"sv) {
            if (const auto typed = humanText(*record))
                append(Entry::Kind::user, clip(*typed), time);
            return;
        }
        const auto message = objectField(*record, "message"sv);
        if (!message)
            return;
        const auto parts = arrayField(*message, "content"sv);
        if (!parts || !allObjects(*parts))
            return;
        for (element p : *parts) {
            const object part = *asObject(p);
            const auto partType = text(part, "type"sv);
            if (partType == "text"sv) {
                const auto t = text(part, "text"sv);
                if (t && !isBlank(*t))
                    append(Entry::Kind::assistant, clip(toQString(*t)), time);
            } else if (partType == "tool_use"sv) {
                const auto name = text(part, "name"sv);
                const QString label = name ? toQString(*name) : tr_("herramienta");
                append(Entry::Kind::tool, label + QLatin1String("  ") + Text::graphemePrefix(toolDetail(part), 200),
                       time);
            }
        }
    });
    return entries;
}
