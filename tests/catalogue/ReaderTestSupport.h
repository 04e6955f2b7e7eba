// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "Sandbox.h"
#include "catalogue/Scanner.h"
#include "catalogue/SessionInfo.h"

// Writes JSON lines to `path` (one per element, each ended by a line feed)
// and returns the path.
inline QString writeLines(const QString& path, const std::vector<std::string>& lines)
{
    QByteArray data;
    for (const std::string& l : lines)
        data += QByteArray::fromStdString(l) + '\n';
    writeFile(path, data);
    return path;
}

// "user:text", "assistant:text", "tool:text" per entry, for compact checks.
inline QStringList describe(const QList<Entry>& entries)
{
    static const char* const kinds[] = {"user", "assistant", "tool", "system"};
    QStringList out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.id != i)
            out.append(QStringLiteral("bad id %1 at %2").arg(e.id).arg(i));
        out.append(QString::fromLatin1(kinds[int(e.kind)]) + u':' + e.text);
    }
    return out;
}

inline QStringList qsl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out.append(QString::fromUtf8(s));
    return out;
}

// One case of a reader's table: the lines of a log and what its scan and
// transcript give (no session when both counts are 0).
struct LogCase
{
    const char* name;
    std::vector<std::string> lines;
    int users;
    int assistants;
    QStringList prompts;
    QStringList transcript;
};

// Checks a scan's result: nothing when both counts are 0, else the counts
// and, when given, the prompts (the first of them as the first prompt).
inline void expectScan(const std::optional<SessionInfo>& info, int users, int assistants,
                       const std::optional<QStringList>& prompts)
{
    if (users == 0 && assistants == 0) {
        EXPECT_FALSE(info);
        return;
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->userCount, users);
    EXPECT_EQ(info->assistantCount, assistants);
    if (prompts) {
        EXPECT_EQ(info->prompts, *prompts);
        EXPECT_EQ(info->firstPrompt, prompts->value(0));
    }
}

// A listing of `path` against a full read of it (`scan(path, depth)`): the
// same record without the prompts; and a read for one listing line: that
// record without dates or branch, with at most one answer counted.
template <typename Scan>
void expectListingAgrees(const QString& path, Scan scan)
{
    std::optional<SessionInfo> full = scan(path, Scanner::Depth::full);
    if (full)
        full->prompts.clear();
    EXPECT_EQ(scan(path, Scanner::Depth::listing), full);
    if (full) {
        full->start.reset();
        full->end.reset();
        full->gitBranch.clear();
        full->assistantCount = std::min(full->assistantCount, 1);
    }
    EXPECT_EQ(scan(path, Scanner::Depth::line), full);
}

// The lines of `c` after `before` copies of `first` (a counted prompt):
// where a listing, and past its 300 prompts a full read, only counts what
// follows. `scan(path, depth)` reads the file written at `path`.
template <typename Scan>
void expectCountedAfterPrompts(const LogCase& c, const std::string& first, const QString& path, Scan scan)
{
    for (const int before : {1, 300}) {
        SCOPED_TRACE(before);
        std::vector<std::string> lines(size_t(before), first);
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        writeLines(path, lines);
        const std::optional<SessionInfo> info = scan(path, Scanner::Depth::full);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->userCount, before + c.users);
        EXPECT_EQ(info->assistantCount, c.assistants);
        expectListingAgrees(path, scan);
    }
}

// The transcript of `path` as read for `source`, described entry by entry.
inline QStringList transcriptOf(Source source, const QString& path)
{
    SessionInfo s;
    s.source = source;
    return describe(Scanner::transcript(s, path));
}

// The fixture among the "*.jsonl" files of `dir` whose scan (`scan(path)`)
// has `firstPrompt`, with its path. The real tools name their logs by
// random ids, so the fixtures are found by their first prompt.
template <typename Scan>
std::optional<std::pair<QString, SessionInfo>> fixtureByFirstPrompt(const QDir& dir, const QString& firstPrompt,
                                                                    Scan scan)
{
    for (const QString& f : dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        const QString path = dir.filePath(f);
        const std::optional<SessionInfo> info = scan(path);
        if (info && info->firstPrompt == firstPrompt)
            return std::pair{path, *info};
    }
    return std::nullopt;
}

// Makes a named pipe at `path`, runs `read` on another thread and tells
// whether it returned within 10 seconds. A reader that waits for a writer
// is let go by opening the pipe for writing (each time it waits again), so
// the test ends either way.
inline bool returnsWithoutWaitingOnAPipe(const QString& path, const std::function<void()>& read)
{
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).path());
    if (::mkfifo(native.constData(), 0600) != 0)
        return false;
    auto done = std::async(std::launch::async, read);
    const bool prompt = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return prompt;
}
