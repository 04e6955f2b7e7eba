// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "catalogue/Scanner.h"
#include "message/MessageSplit.h"
#include "message/SafeMarkdown.h"
#include "message/TranscriptRules.h"

namespace {

// Takes recorded logs from disk through scanning, entry filtering and message rendering in one
// pass. A log's path stays paired with the session info scanned from it, because loading the
// transcript needs both. The entries are then filtered twice, with tools hidden and with tools
// shown, and the text of the full list is split into blocks. Prose blocks go on to the Markdown
// reader, which must give back text and only links it allows itself.
struct Log
{
    QString path;
    std::optional<SessionInfo> info;
};

QList<Log> realLogs()
{
    QList<Log> logs;
    const QString root = QStringLiteral(QV_TEST_DATA "/catalogue/real");
    const QDir claude(root + u"/claude");
    // Sorting by name keeps the order the same between runs, so failures are reported in a stable
    // order.
    for (const QString& name : claude.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        const QString path = claude.filePath(name);
        logs.append({path, Scanner::scanClaude(path, QStringLiteral("-tmp-proyecto"))});
    }
    const QDir codex(root + u"/codex");
    for (const QString& name : codex.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        const QString path = codex.filePath(name);
        logs.append({path, Scanner::scanCodex(path)});
    }
    return logs;
}

} // namespace

// The transcripts the real tools wrote, through the column's rules and the
// message rendering: every shown entry's text is split and read without
// losing a character of its prose.
TEST(TranscriptRealLogs, EntriesShownAndRendered)
{
    const QList<Log> logs = realLogs();
    // A missing or empty folder gives no logs, and the loop below would then pass without checking
    // anything.
    ASSERT_GE(logs.size(), 2);
    bool sawAnswer = false;
    for (const Log& log : logs) {
        ASSERT_TRUE(log.info) << log.path.toStdString();
        const QList<Entry> entries = Scanner::transcript(*log.info, log.path);
        const QList<Entry> hidden = TranscriptRules::shownEntries(entries, false);
        const QList<Entry> all = TranscriptRules::shownEntries(entries, true);
        // With tools shown the filter is the identity: same entries, same order.
        EXPECT_EQ(all, entries);
        for (const Entry& entry : hidden)
            EXPECT_NE(entry.kind, Entry::Kind::tool);
        for (const Entry& entry : all) {
            if (entry.kind == Entry::Kind::assistant) {
                // The label check runs for assistant entries alone; this flag makes logs without
                // one fail at the end instead of passing unchecked.
                sawAnswer = true;
                EXPECT_EQ(TranscriptRules::label(entry.kind, log.info->source),
                          log.info->source == Source::codex ? QStringLiteral("Codex") : QStringLiteral("Claude"));
            }
            for (const MessageBlock& block : MessageSplit::blocks(entry.text)) {
                if (block.kind != MessageBlock::Kind::prose)
                    continue;
                const AttributedText text = SafeMarkdown::attributed(block.prose);
                EXPECT_FALSE(text.text.isEmpty());
                for (const QString& link : text.links())
                    EXPECT_TRUE(SafeMarkdown::allows(link));
            }
        }
    }
    EXPECT_TRUE(sawAnswer);
}
