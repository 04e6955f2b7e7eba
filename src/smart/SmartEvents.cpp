// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartEvents.h"

#include <algorithm>
#include <limits>

#include <QJsonArray>
#include <QJsonValue>

#include "base/L10n.h"
#include "base/Text.h"

namespace {

constexpr qsizetype detailLength = 120; // characters of a tool line's detail

const QLatin1String sep("  "); // between the tool name and its detail

std::optional<QString> textOf(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// An integral JSON number, else nothing.
std::optional<qint64> integerOf(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        return std::nullopt;
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 n = v.toInteger(none);
    if (n == none)
        return std::nullopt;
    return n;
}

void appendAnswer(SmartTurn& turn, const QString& text)
{
    if (!turn.output.isEmpty())
        turn.output += QLatin1String("\n\n");
    turn.output += text;
}

QString toolLine(const QString& name, const QString& detail)
{
    return name + sep + Text::graphemePrefix(detail, detailLength);
}

// The part after the last slash, trailing slashes ignored.
QString lastComponent(const QString& path)
{
    QStringView p(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || p.size() == 1)
        return p.toString();
    return p.mid(slash + 1).toString();
}

void codexTokens(SmartSession& session, SmartTurn& turn, const QJsonObject& usage)
{
    RunningTotals report;
    report.usage.input = integerOf(usage, QLatin1String("input_tokens")).value_or(0);
    report.usage.output = integerOf(usage, QLatin1String("output_tokens")).value_or(0);
    report.usage.cacheRead = integerOf(usage, QLatin1String("cached_input_tokens")).value_or(0);
    const RunningTotals diff = report.since(session.codexTotals);
    session.codexTotals = report;
    // Codex counts cached tokens inside its input figure.
    turn.tokens = diff.usage.input + diff.usage.output;
    turn.usage = TurnUsage{std::max<qint64>(0, diff.usage.input - diff.usage.cacheRead), diff.usage.output,
                           diff.usage.cacheRead, 0};
}

void codexError(SmartTurn& turn, const QJsonObject& event)
{
    // "error" events carry their message at the top; the tool's
    // "turn.failed" nests it as {"error": {"message": …}}, often after an
    // "error" event with the same text, which is then not repeated.
    std::optional<QString> message = textOf(event, QLatin1String("message"));
    bool nested = false;
    if (!message) {
        message = textOf(event.value(QLatin1String("error")).toObject(), QLatin1String("message"));
        nested = message.has_value();
    }
    turn.failed = true;
    const QString line = QLatin1Char('\n') + message.value_or(tr_("Error"));
    if (nested && turn.output.endsWith(line))
        return;
    turn.output += line;
}

void codexItem(SmartTurn& turn, const QJsonObject& item)
{
    const QString type = textOf(item, QLatin1String("type")).value_or(QString());
    if (type == QLatin1String("agent_message")) {
        if (const auto text = textOf(item, QLatin1String("text")))
            appendAnswer(turn, *text);
    } else if (type == QLatin1String("command_execution")) {
        turn.tools << toolLine(QStringLiteral("Bash"), textOf(item, QLatin1String("command")).value_or(QString()));
    } else if (type == QLatin1String("file_change")) {
        QStringList names;
        const QJsonValue changes = item.value(QLatin1String("changes"));
        if (changes.isArray())
            for (const QJsonValue& change : changes.toArray())
                if (change.isObject())
                    if (const auto path = textOf(change.toObject(), QLatin1String("path")))
                        names << lastComponent(*path);
        turn.tools << QStringLiteral("Edit") + sep + names.join(QLatin1String(", "));
    }
}

void codexRules(SmartSession& session, SmartTurn& turn, const QJsonObject& event, const QString& type)
{
    if (type == QLatin1String("thread.started")) {
        if (const auto id = textOf(event, QLatin1String("thread_id")))
            session.codexThreadId = *id;
    } else if (type == QLatin1String("item.completed")) {
        const QJsonValue item = event.value(QLatin1String("item"));
        if (item.isObject())
            codexItem(turn, item.toObject());
    } else if (type == QLatin1String("turn.completed")) {
        // The tool reports a dropped connection it is about to retry as an
        // "error" event; a turn that then completes has not failed (its
        // notices stay in the text). A real failure ends in "turn.failed".
        turn.failed = false;
        const QJsonValue usage = event.value(QLatin1String("usage"));
        if (usage.isObject())
            codexTokens(session, turn, usage.toObject());
    } else if (type == QLatin1String("error") || type == QLatin1String("turn.failed")) {
        codexError(turn, event);
    }
}

void claudeBlock(SmartTurn& turn, const QJsonObject& block)
{
    const QString type = textOf(block, QLatin1String("type")).value_or(QString());
    if (type == QLatin1String("text")) {
        if (const auto text = textOf(block, QLatin1String("text")))
            appendAnswer(turn, *text);
    } else if (type == QLatin1String("tool_use")) {
        const QString name = textOf(block, QLatin1String("name")).value_or(QStringLiteral("tool"));
        const QJsonObject input = block.value(QLatin1String("input")).toObject();
        QString detail;
        // The first of these keys that is present decides, even when its
        // value is not text.
        for (const char* key : {"description", "command", "file_path", "pattern"}) {
            const QLatin1String k(key);
            if (input.contains(k)) {
                detail = textOf(input, k).value_or(QString());
                break;
            }
        }
        turn.tools << toolLine(name, detail);
    }
}

void claudeResult(SmartSession& session, SmartTurn& turn, const QJsonObject& event)
{
    const QJsonValue costValue = event.value(QLatin1String("total_cost_usd"));
    RunningTotals report;
    report.cost = costValue.isDouble() ? costValue.toDouble() : 0.0;
    report.usage = SmartEvents::claudeUsage(event);
    const RunningTotals diff = report.since(session.claudeTotals);
    session.claudeTotals = report;
    turn.usage = diff.usage;
    if (costValue.isDouble())
        turn.cost = diff.cost;
    else
        turn.cost.reset();
    if (event.value(QLatin1String("is_error")) == QJsonValue(true)) {
        turn.failed = true;
        if (turn.output.isEmpty())
            turn.output = textOf(event, QLatin1String("result")).value_or(QString());
    }
}

void claudeRules(SmartSession& session, SmartTurn& turn, const QJsonObject& event, const QString& type)
{
    if (const auto id = textOf(event, QLatin1String("session_id")))
        if (session.claudeSessionIds.isEmpty() || session.claudeSessionIds.constLast() != *id)
            session.claudeSessionIds << *id;
    if (type == QLatin1String("assistant")) {
        const QJsonValue content = event.value(QLatin1String("message")).toObject().value(QLatin1String("content"));
        if (content.isArray())
            for (const QJsonValue& block : content.toArray())
                if (block.isObject())
                    claudeBlock(turn, block.toObject());
    } else if (type == QLatin1String("result")) {
        claudeResult(session, turn, event);
    }
}

} // namespace

bool SmartEvents::handle(SmartSession& session, const QJsonObject& event, Source source, qsizetype index)
{
    if (index < 0 || index >= session.turns.size())
        return false;
    SmartTurn turn = session.turns.at(index);
    const QString type = textOf(event, QLatin1String("type")).value_or(QString());
    if (source == Source::claude)
        claudeRules(session, turn, event, type);
    else
        codexRules(session, turn, event, type);
    session.turns[index] = std::move(turn);
    return true;
}

TurnUsage SmartEvents::claudeUsage(const QJsonObject& event)
{
    const QJsonValue models = event.value(QLatin1String("modelUsage"));
    if (models.isObject() && !models.toObject().isEmpty()) {
        const QJsonObject byModel = models.toObject();
        bool allObjects = true;
        for (auto it = byModel.begin(); it != byModel.end() && allObjects; ++it)
            allObjects = it.value().isObject();
        if (allObjects) {
            TurnUsage sum;
            for (auto it = byModel.begin(); it != byModel.end(); ++it) {
                const QJsonObject m = it.value().toObject();
                sum.input += integerOf(m, QLatin1String("inputTokens")).value_or(0);
                sum.output += integerOf(m, QLatin1String("outputTokens")).value_or(0);
                sum.cacheRead += integerOf(m, QLatin1String("cacheReadInputTokens")).value_or(0);
                sum.cacheWrite += integerOf(m, QLatin1String("cacheCreationInputTokens")).value_or(0);
            }
            return sum;
        }
    }
    const QJsonValue usage = event.value(QLatin1String("usage"));
    if (!usage.isObject())
        return {};
    const QJsonObject u = usage.toObject();
    return {integerOf(u, QLatin1String("input_tokens")).value_or(0),
            integerOf(u, QLatin1String("output_tokens")).value_or(0),
            integerOf(u, QLatin1String("cache_read_input_tokens")).value_or(0),
            integerOf(u, QLatin1String("cache_creation_input_tokens")).value_or(0)};
}
