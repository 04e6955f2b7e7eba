// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "base/L10n.h"
#include "base/Parallel.h"
#include "base/Text.h"
#include "catalogue/ScannerSteps.h"

namespace {

constexpr qsizetype kFirstPromptLimit = 500;
constexpr qsizetype kPromptLimit = 600;
constexpr qsizetype kPromptCount = 300;
constexpr qsizetype kClipLimit = 20000;

} // namespace

Scanner::Attrs Scanner::attrs(const QString& path)
{
    Attrs a;
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        a.mtime = QDateTime::currentDateTimeUtc();
        return a;
    }
    a.size = qint64(st.st_size);
    a.mtime = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    return a;
}

void Scanner::touch(SessionInfo& info, const std::optional<QDateTime>& date)
{
    if (!date)
        return;
    if (!info.start || *info.start > *date)
        info.start = date;
    if (!info.end || *info.end < *date)
        info.end = date;
}

void Scanner::addPrompt(SessionInfo& info, const QString& text, Depth depth)
{
    ++info.userCount;
    if (info.firstPrompt.isEmpty())
        info.firstPrompt = Text::graphemePrefix(text, kFirstPromptLimit);
    if (depth == Depth::full && info.prompts.size() < kPromptCount)
        info.prompts.append(Text::graphemePrefix(text, kPromptLimit));
}

bool Scanner::wantsPromptText(const SessionInfo& info, Depth depth)
{
    if (info.firstPrompt.isEmpty())
        return true;
    return depth == Depth::full && info.prompts.size() < kPromptCount;
}

bool Scanner::usableId(const QString& id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

QString Scanner::baseName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // "name.jsonl" -> "name"; a name that is only an extension (".jsonl")
    // keeps nothing.
    return dot < 0 ? name : name.left(dot);
}

QString Scanner::trimmed(const QString& text)
{
    return text.trimmed();
}

bool Scanner::isBlank(std::string_view utf8)
{
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return trimmed(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).isEmpty();
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

QString Scanner::clip(const QString& text)
{
    if (!Text::longerThan(text, kClipLimit))
        return text;
    return Text::graphemePrefix(text, kClipLimit) + u'\n' + QChar(0x2026) + tr_("(recortado)");
}

std::optional<SessionInfo> Scanner::read(const FileRef& ref, Depth depth)
{
    std::optional<SessionInfo> info;
    switch (ref.source) {
    case Source::claude:
        info = scanClaude(ref.path, ref.projectDir, depth);
        break;
    case Source::codex:
        info = scanCodex(ref.path, depth);
        break;
    case Source::chatgpt:
        info = scanChatGPT(ref.path, depth);
        break;
    }
    if (info) {
        info->source = ref.source;
        info->relPath = ref.relPath;
        info->inOrigin = ref.inOrigin;
    }
    return info;
}

QList<std::optional<SessionInfo>> Scanner::readAll(const QList<FileRef>& refs, int threads,
                                                   const std::function<void(qsizetype index)>& starting, Depth depth)
{
    const qsizetype n = refs.size();
    std::vector<std::optional<SessionInfo>> results(static_cast<size_t>(n));
    Parallel::forEach(
        n,
        [&](qsizetype i) {
            if (starting)
                starting(i);
            results[size_t(i)] = read(refs[i], depth);
        },
        threads);
    QList<std::optional<SessionInfo>> out;
    out.reserve(n);
    for (auto& r : results)
        out.append(std::move(r));
    return out;
}

QList<Entry> Scanner::transcript(const SessionInfo& info, const QString& path)
{
    switch (info.source) {
    case Source::claude:
        return transcriptClaude(path);
    case Source::codex:
        return transcriptCodex(path);
    case Source::chatgpt:
        return transcriptChatGPT(path);
    }
    return {};
}
