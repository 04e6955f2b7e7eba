// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "catalogue/FileRef.h"
#include "catalogue/SessionInfo.h"

// The line reader shared by every log parser: maps the file and hands each
// non-empty line (without its line feed; a CR before it stays) to `body` as
// a view into the mapping. An unreadable file gives no lines.
void forEachLine(const QString& path, const std::function<void(QByteArrayView line)>& body);

// ISO-8601 internet date-time, with or without fractional seconds; only a
// text value is read.
std::optional<QDateTime> parseDate(const QJsonValue& value);
std::optional<QDateTime> parseDate(QStringView text);

// Static operations over conversation files.
namespace Scanner {

// How much of a session a reader keeps. `full`: the whole record.
// `listing`: the same record without the list of prompts (`prompts` stays
// empty); which sessions are found, their counts, titles, first prompt,
// folder, branch and dates are those of a full read. A listing makes no
// text of the messages after the first prompt. `line`: what one line of the
// command-line listing prints, read as a listing reads it: which sessions
// are found, their user counts, titles, first prompt and folder are those
// of a full read; the dates and the branch are not read (left unset), and
// `assistantCount` only says whether there is an answer (0 or 1), so
// answers after the first are not parsed once the folder is known.
enum class Depth { full, listing, line };

// The three readers; each returns nothing when the file holds no session.
std::optional<SessionInfo> scanClaude(const QString& path, const QString& projectDir, Depth depth = Depth::full);
std::optional<SessionInfo> scanCodex(const QString& path, Depth depth = Depth::full);
std::optional<SessionInfo> scanChatGPT(const QString& path, Depth depth = Depth::full);

// Reads one file reference with the reader of its source and copies the
// reference's source, relPath and inOrigin into the result.
std::optional<SessionInfo> read(const FileRef& ref, Depth depth = Depth::full);

// Reads many references, on `threads` threads (0: one per core; 1: on the
// caller's thread), and gives the results in the order of `refs`.
// `starting`, when set, is called with a reference's index just before it
// is read, from the thread that reads it.
QList<std::optional<SessionInfo>> readAll(const QList<FileRef>& refs, int threads = 0,
                                          const std::function<void(qsizetype index)>& starting = {},
                                          Depth depth = Depth::full);

// The transcript of a session's file, read by the reader of its source.
QList<Entry> transcript(const SessionInfo& info, const QString& path);

// The Codex thread-title map (thread id -> title), loaded by loadCodexTitles().
void loadCodexTitles();
QHash<QString, QString> codexTitles();

// Every conversation file in the archive and in the tools' folders.
QList<FileRef> allFiles();

// The names the listing takes, shared by allFiles() and the listing the
// backup pass makes as it goes (Backup::runAndList()): a Claude project
// folder starts with "-"; a Claude log directly in it is "<id>.jsonl" with
// an id that can name a session (not "", "." or ".."); a Codex log is
// "YYYY/MM/DD/rollout-*.jsonl", where the tool writes its logs; an imported ChatGPT conversation is "*.json".
// Each applies to a file (or, for the project, a folder) as DirWalk reports
// it; native bytes.
bool isClaudeProjectName(QByteArrayView folderName);
bool isClaudeLogName(QByteArrayView fileName);
bool isCodexLogPath(QByteArrayView relPath);
bool isChatGPTName(QByteArrayView fileName);

// Display form of a transcript text: at most 20000 characters, then
// "\n…(recortado)".
QString clip(const QString& text);

} // namespace Scanner
