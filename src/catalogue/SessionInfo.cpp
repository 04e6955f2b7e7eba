// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/SessionInfo.h"

#include <cmath>

#include <QHashFunctions>
#include <QJsonArray>

#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/Paths.h"

namespace {

// Stored dates are seconds since 2001-01-01 00:00:00 UTC, fractions kept.
constexpr qint64 kReferenceEpochMs = 978307200000LL;

const QLatin1String kId("id");
const QLatin1String kSource("source");
const QLatin1String kRelPath("relPath");
const QLatin1String kProjectDir("projectDir");
const QLatin1String kCwd("cwd");
const QLatin1String kGitBranch("gitBranch");
const QLatin1String kAiTitle("aiTitle");
const QLatin1String kCustomTitle("customTitle");
const QLatin1String kFirstPrompt("firstPrompt");
const QLatin1String kPrompts("prompts");
const QLatin1String kStart("start");
const QLatin1String kEnd("end");
const QLatin1String kUserCount("userCount");
const QLatin1String kAssistantCount("assistantCount");
const QLatin1String kSize("size");
const QLatin1String kMtime("mtime");
const QLatin1String kInOrigin("inOrigin");
const QLatin1String kArchived("archived");

bool readText(const QJsonObject& obj, QLatin1String key, QString& out)
{
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || !it->isString())
        return false;
    out = it->toString();
    return true;
}

bool readBool(const QJsonObject& obj, QLatin1String key, bool& out)
{
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || !it->isBool())
        return false;
    out = it->toBool();
    return true;
}

// A whole number that fits the target; 3.5 or a text is a wrong type. The
// upper bound is tested against -min (a power of two, exact as a double):
// the largest 64-bit value itself rounds up to 2^63, which does not fit.
template <typename Int>
bool readInt(const QJsonObject& obj, QLatin1String key, Int& out)
{
    const auto it = obj.constFind(key);
    if (it == obj.constEnd() || !it->isDouble())
        return false;
    const double d = it->toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(std::numeric_limits<Int>::min())
        || d >= -double(std::numeric_limits<Int>::min()))
        return false;
    out = Int(d);
    return true;
}

} // namespace

QString sourceRawValue(Source source)
{
    switch (source) {
    case Source::claude:
        return QStringLiteral("claude");
    case Source::codex:
        return QStringLiteral("codex");
    case Source::chatgpt:
        return QStringLiteral("chatgpt");
    }
    return {};
}

QString sourceToolName(Source source)
{
    switch (source) {
    case Source::claude:
        return QStringLiteral("Claude Code");
    case Source::codex:
        return QStringLiteral("Codex");
    case Source::chatgpt:
        return QStringLiteral("ChatGPT");
    }
    return {};
}

std::optional<Source> sourceFromRawValue(const QString& raw)
{
    for (Source s : allSources())
        if (sourceRawValue(s) == raw)
            return s;
    return std::nullopt;
}

QList<Source> allSources()
{
    return {Source::claude, Source::codex, Source::chatgpt};
}

QString familyRawValue(Family family)
{
    return family == Family::claude ? QStringLiteral("claude") : QStringLiteral("openai");
}

QList<Family> allFamilies()
{
    return {Family::claude, Family::openai};
}

std::optional<Family> familyFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("claude"))
        return Family::claude;
    if (raw == QLatin1String("openai"))
        return Family::openai;
    return std::nullopt;
}

Family familyOf(Source source)
{
    return source == Source::claude ? Family::claude : Family::openai;
}

std::optional<QString> originRoot(Source source)
{
    switch (source) {
    case Source::claude:
        return Paths::claudeDir() + QLatin1String("/projects");
    case Source::codex:
        return Paths::codexDir() + QLatin1String("/sessions");
    case Source::chatgpt:
        return std::nullopt;
    }
    return std::nullopt;
}

QString SessionInfo::displayTitle() const
{
    if (!customTitle.isEmpty())
        return customTitle;
    if (!aiTitle.isEmpty())
        return aiTitle;
    if (!firstPrompt.isEmpty())
        return Text::graphemePrefix(firstPrompt, 80);
    return tr_("Sesión ") + Text::graphemePrefix(id, 8);
}

QString SessionInfo::projectName() const
{
    if (source == Source::chatgpt)
        return QStringLiteral("ChatGPT");
    QString path = cwd;
    if (path.isEmpty()) {
        path = projectDir;
        path.replace(u'-', u'/');
    }
    const QString home = Paths::home();
    if (path == home)
        return tr_("~ (inicio)");
    if (path.contains(QLatin1String("/scratch-workspaces/")))
        return tr_("Claude (app) · temporal");
    return Paths::withTilde(path);
}

size_t qHash(const SessionInfo& s, size_t seed) noexcept
{
    return qHashMulti(
        seed, s.id, int(s.source), s.relPath, s.projectDir, s.cwd, s.gitBranch, s.aiTitle, s.customTitle, s.firstPrompt,
        s.prompts, s.start ? s.start->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
        s.end ? s.end->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), s.userCount, s.assistantCount, s.size,
        s.mtime.isValid() ? s.mtime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), s.inOrigin, s.archived);
}

QJsonValue writeDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

std::optional<QDateTime> readDate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        return std::nullopt;
    const qint64 ms = qint64(std::llround(seconds * 1000.0)) + kReferenceEpochMs;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QJsonObject toJson(const SessionInfo& s)
{
    QJsonObject o;
    o.insert(kId, s.id);
    o.insert(kSource, sourceRawValue(s.source));
    o.insert(kRelPath, s.relPath);
    o.insert(kProjectDir, s.projectDir);
    o.insert(kCwd, s.cwd);
    o.insert(kGitBranch, s.gitBranch);
    o.insert(kAiTitle, s.aiTitle);
    o.insert(kCustomTitle, s.customTitle);
    o.insert(kFirstPrompt, s.firstPrompt);
    o.insert(kPrompts, QJsonArray::fromStringList(s.prompts));
    if (s.start)
        o.insert(kStart, writeDate(*s.start));
    if (s.end)
        o.insert(kEnd, writeDate(*s.end));
    o.insert(kUserCount, s.userCount);
    o.insert(kAssistantCount, s.assistantCount);
    o.insert(kSize, double(s.size));
    o.insert(kMtime,
             writeDate(s.mtime.isValid() ? s.mtime : QDateTime::fromMSecsSinceEpoch(kReferenceEpochMs, Qt::UTC)));
    o.insert(kInOrigin, s.inOrigin);
    o.insert(kArchived, s.archived);
    return o;
}

std::optional<SessionInfo> sessionInfoFromJson(const QJsonObject& o)
{
    SessionInfo s;
    QString source;
    if (!readText(o, kId, s.id) || !readText(o, kSource, source) || !readText(o, kRelPath, s.relPath)
        || !readText(o, kProjectDir, s.projectDir) || !readText(o, kCwd, s.cwd) || !readText(o, kGitBranch, s.gitBranch)
        || !readText(o, kAiTitle, s.aiTitle) || !readText(o, kCustomTitle, s.customTitle)
        || !readText(o, kFirstPrompt, s.firstPrompt))
        return std::nullopt;
    const auto src = sourceFromRawValue(source);
    if (!src)
        return std::nullopt;
    s.source = *src;

    const auto prompts = o.constFind(kPrompts);
    if (prompts == o.constEnd() || !prompts->isArray())
        return std::nullopt;
    const QJsonArray list = prompts->toArray();
    s.prompts.reserve(list.size());
    for (const QJsonValue& p : list) {
        if (!p.isString())
            return std::nullopt;
        s.prompts.append(p.toString());
    }

    // start and end may be absent, but a present one must be a date.
    for (auto [key, slot] : {std::pair{kStart, &s.start}, std::pair{kEnd, &s.end}}) {
        const auto it = o.constFind(key);
        if (it == o.constEnd())
            continue;
        *slot = readDate(*it);
        if (!*slot)
            return std::nullopt;
    }

    const auto mtime = readDate(o.value(kMtime));
    if (!mtime)
        return std::nullopt;
    s.mtime = *mtime;

    if (!readInt(o, kUserCount, s.userCount) || !readInt(o, kAssistantCount, s.assistantCount)
        || !readInt(o, kSize, s.size) || !readBool(o, kInOrigin, s.inOrigin) || !readBool(o, kArchived, s.archived))
        return std::nullopt;
    return s;
}
