// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/FileIO.h"
#include "base/Result.h"
#include "base/Text.h"
#include "catalogue/JsonLine.h"
#include "catalogue/ScannerSteps.h"

using namespace JsonLine;
using namespace std::string_view_literals;

namespace {

constexpr std::string_view kHiddenTypes[] = {"thoughts"sv, "reasoning_recap"sv, "user_editable_context"sv,
                                             "model_editable_context"sv};

// One message's contribution: its role ("user", "assistant", "tool" or
// another) and text.
struct Said
{
    QString role;
    QString text;
};

std::optional<QDateTime> secondsDate(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}

// The messages of the branch that ends at current_node, root first. Each
// node is visited once, so a parent chain that loops ends.
QList<object> branchMessages(object conversation)
{
    QList<object> messages;
    const auto mapping = objectField(conversation, "mapping"sv);
    const auto current = text(conversation, "current_node"sv);
    if (!mapping || !current)
        return messages;
    // Looking a key up in a parsed object is a walk over its keys, so the
    // nodes are indexed once: a conversation of many thousands of nodes then
    // costs one pass, not one pass per node of the branch. Of two equal keys
    // the first counts, as in a direct look-up.
    std::unordered_map<std::string_view, object> nodes;
    nodes.reserve(mapping->size());
    for (auto [key, value] : *mapping) {
        object node;
        if (value.get_object().get(node))
            return messages;
        nodes.emplace(key, node);
    }
    std::unordered_set<std::string_view> visited;
    std::string_view id = *current;
    while (true) {
        const auto node = nodes.find(id);
        if (node == nodes.end())
            break;
        if (!visited.insert(id).second)
            break;
        if (const auto message = objectField(node->second, "message"sv))
            messages.append(*message);
        const auto parent = text(node->second, "parent"sv);
        if (!parent)
            break;
        id = *parent;
    }
    std::reverse(messages.begin(), messages.end());
    return messages;
}

std::optional<Said> said(object message)
{
    if (const auto metadata = objectField(message, "metadata"sv))
        if (isTrue(*metadata, "is_visually_hidden_from_conversation"sv))
            return std::nullopt;
    const auto author = objectField(message, "author"sv);
    const auto role = author ? text(*author, "role"sv) : std::nullopt;
    if (!role || *role == "system"sv)
        return std::nullopt;
    const auto content = objectField(message, "content"sv);
    if (!content)
        return std::nullopt;
    const std::string_view contentType = text(*content, "content_type"sv).value_or(""sv);
    for (std::string_view hidden : kHiddenTypes)
        if (contentType == hidden)
            return std::nullopt;

    QString raw;
    if (const auto parts = arrayField(*content, "parts"sv)) {
        QStringList pieces;
        for (element item : *parts) {
            if (const auto s = JsonLine::text(item)) {
                pieces.append(toQString(*s));
            } else if (const auto obj = asObject(item)) {
                if (text(*obj, "content_type"sv) == "image_asset_pointer"sv)
                    pieces.append(QStringLiteral("[imagen]"));
            }
        }
        raw = pieces.join(u'\n');
    } else if (const auto t = text(*content, "text"sv)) {
        raw = toQString(*t);
    }
    const QString trimmed = Scanner::trimmed(raw);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (*role == "tool"sv || contentType == "code"sv || contentType == "execution_output"sv) {
        const auto name = text(*author, "name"sv);
        const QString label = name ? toQString(*name) : QStringLiteral("tool");
        return Said{QStringLiteral("tool"), label + QLatin1String("  ") + Text::graphemePrefix(trimmed, 200)};
    }
    return Said{toQString(*role), trimmed};
}

// Reads and parses the whole file; the element lives as long as `parser`.
// Only a regular file is read, so a named pipe in a conversation's place
// cannot hold the reader (or the window that asked for a transcript).
std::optional<object> loadConversation(const QString& path, Parser& parser)
{
    const Result<QByteArray> bytes = FileIO::readAll(path);
    if (!bytes)
        return std::nullopt;
    const auto root = parser.parse(QByteArrayView(*bytes));
    return root ? asObject(*root) : std::nullopt;
}

} // namespace

std::optional<SessionInfo> Scanner::scanChatGPT(const QString& path, Depth depth)
{
    Parser parser;
    const auto conversation = loadConversation(path, parser);
    if (!conversation)
        return std::nullopt;
    SessionInfo info;
    info.source = Source::chatgpt;
    const auto idField = field(*conversation, "conversation_id"sv) ? field(*conversation, "conversation_id"sv)
                                                                   : field(*conversation, "id"sv);
    const auto id = idField ? JsonLine::text(*idField) : std::nullopt;
    info.id = id ? toQString(*id) : baseName(path);
    if (!usableId(info.id))
        return std::nullopt;
    const Attrs a = attrs(path);
    info.size = a.size;
    info.mtime = a.mtime;
    info.inOrigin = true;
    info.archived = false;
    if (const auto title = text(*conversation, "title"sv))
        info.aiTitle = toQString(*title);
    const bool line = depth == Depth::line;
    if (!line) {
        touch(info, secondsDate(number(*conversation, "create_time"sv)));
        touch(info, secondsDate(number(*conversation, "update_time"sv)));
    }

    for (object message : branchMessages(*conversation)) {
        const auto s = said(message);
        if (!s)
            continue;
        if (s->role == QLatin1String("user"))
            addPrompt(info, s->text, depth);
        else if (s->role == QLatin1String("assistant") && (!line || info.assistantCount == 0))
            ++info.assistantCount;
    }
    if (info.userCount == 0 && info.assistantCount == 0)
        return std::nullopt;
    return info;
}

QList<Entry> Scanner::transcriptChatGPT(const QString& path)
{
    QList<Entry> entries;
    Parser parser;
    const auto conversation = loadConversation(path, parser);
    if (!conversation)
        return entries;
    for (object message : branchMessages(*conversation)) {
        const auto s = said(message);
        if (!s)
            continue;
        Entry::Kind kind = Entry::Kind::tool;
        if (s->role == QLatin1String("user"))
            kind = Entry::Kind::user;
        else if (s->role == QLatin1String("assistant"))
            kind = Entry::Kind::assistant;
        entries.append(Entry{int(entries.size()), kind, clip(s->text), secondsDate(number(message, "create_time"sv))});
    }
    return entries;
}
