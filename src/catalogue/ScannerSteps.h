// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the catalogue: the steps that the three log readers share.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "catalogue/JsonHead.h"
#include "catalogue/Scanner.h"
#include "catalogue/SessionInfo.h"

// Every non-empty line of a regular file, read in order into the calling
// thread's own buffer (kept from file to file); a line is valid only during
// its call. A file cut short meanwhile just ends early.
void forEachFileLine(const QString& path, const std::function<void(const char* data, size_t size)>& body);
// The same, where `passOver` is asked about the start of each line that
// runs past the end of the buffer (at least its first 4 KB): a line it
// answers true for is dropped as it is read, never gathered whole, and
// `body` does not see it.
void forEachFileLine(const QString& path, const std::function<void(const char* data, size_t size)>& body,
                     const std::function<bool(const char* data, size_t size)>& passOver);

// The ISO-8601 reader behind parseDate(), on raw UTF-8 bytes.
std::optional<QDateTime> parseDateBytes(std::string_view text);

namespace Scanner {

struct Attrs
{
    qint64 size = 0;
    QDateTime mtime;
};

// Size (0 when unknown) and modification time (now when unknown).
Attrs attrs(const QString& path);
// Widens start/end to include `date`; no date changes nothing.
void touch(SessionInfo& info, const std::optional<QDateTime>& date);
// Counts one user message and keeps its text within the record's limits
// (a listing keeps only the first prompt).
void addPrompt(SessionInfo& info, const QString& text, Depth depth = Depth::full);
// Whether addPrompt() would keep any of the next user message's text: not
// once a listing has its first prompt, nor once a full read has its
// prompts. A reader that is told no only counts the message.
bool wantsPromptText(const SessionInfo& info, Depth depth);

// An id that can safely name a session: not empty, not "." or "..". A file
// named ".jsonl" or "..jsonl" would otherwise give a session whose id,
// used later as a folder name, points at the project folder or above it.
bool usableId(const QString& id);

// The file name without its last extension.
QString baseName(const QString& path);

// The blank-trimmed text (Unicode white space and line breaks).
QString trimmed(const QString& text);
bool isBlank(std::string_view utf8);

// What the head of one line of a Claude or a Codex log tells its scan:
// `skip` for a record the scan has no use for, whatever follows its head
// (a tool output, reasoning, an attachment), `read` for one it parses.
JsonHead::Verdict claudeHead(const char* data, size_t size);
// With `otherRole`, a Codex record's head also sets it to whether the record
// is a response item whose payload's first "role" is a text without escapes
// other than "user" (one that gives no user text); false when the head
// cannot tell. The verdict is the one given without it.
JsonHead::Verdict codexHead(const char* data, size_t size, bool* otherRole = nullptr);

// Transcript readers of one file each.
QList<Entry> transcriptClaude(const QString& path);
QList<Entry> transcriptCodex(const QString& path);
QList<Entry> transcriptChatGPT(const QString& path);

} // namespace Scanner
