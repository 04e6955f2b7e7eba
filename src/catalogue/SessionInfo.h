// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// Where a conversation comes from. Raw values: "claude", "codex", "chatgpt".
enum class Source { claude, codex, chatgpt };

// The tool family of a model or a session. Raw values: "claude", "openai".
enum class Family { claude, openai };

QString sourceRawValue(Source source);
// The tool's name as the user reads it: "Claude Code", "Codex", "ChatGPT".
QString sourceToolName(Source source);
std::optional<Source> sourceFromRawValue(const QString& raw);
QList<Source> allSources(); // claude, codex, chatgpt

QString familyRawValue(Family family);
QList<Family> allFamilies(); // claude, openai
std::optional<Family> familyFromRawValue(const QString& raw);
Family familyOf(Source source);

// The tool's own session root of a source: claudeDir/projects,
// codexDir/sessions, none for chatgpt.
std::optional<QString> originRoot(Source source);

// One listed conversation. Built only by the log readers and by decoding the
// scan cache; everything else reads it.
struct SessionInfo
{
    QString id;
    Source source = Source::claude;
    QString relPath;
    QString projectDir;
    QString cwd;
    QString gitBranch;
    QString aiTitle;
    QString customTitle;
    QString firstPrompt; // at most 500 characters
    QStringList prompts; // at most 300 entries of at most 600 characters
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    int userCount = 0;
    int assistantCount = 0;
    qint64 size = 0;
    QDateTime mtime;
    bool inOrigin = true;
    bool archived = false;

    // Equality takes all 18 fields.
    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;

    QString displayTitle() const;
    QString projectName() const;
};

size_t qHash(const SessionInfo& info, size_t seed = 0) noexcept;

// JSON form: the 18 field names as keys; start/end left out when absent;
// every other key required with the right type. Dates are written with
// `writeDate` and read with `readDate` (the scan cache sets the form).
QJsonObject toJson(const SessionInfo& info);
std::optional<SessionInfo> sessionInfoFromJson(const QJsonObject& obj);

// The stored date form: a floating-point number of seconds since
// 2001-01-01 00:00:00 UTC, fractions kept. readDate takes only a number.
QJsonValue writeDate(const QDateTime& date);
std::optional<QDateTime> readDate(const QJsonValue& value);

// One transcript line in memory; never stored.
struct Entry
{
    enum class Kind { user, assistant, tool, system };
    int id = 0; // position in its transcript, from 0
    Kind kind = Kind::user;
    QString text;
    std::optional<QDateTime> time;

    friend bool operator==(const Entry&, const Entry&) = default;
};
