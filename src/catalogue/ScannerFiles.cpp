// SPDX-License-Identifier: GPL-3.0-or-later
//
// Scanner::allFiles(): the listing of every conversation file. The archive
// is read before each tool's own folder, so a conversation present in both
// is listed once, as the tool's file, unless that file is shorter than its
// copy or cannot be read. Links are not followed (see DirWalk).
#include "catalogue/Scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>

#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"

namespace {

using Refs = QHash<QString, FileRef>;

// Whether the tool's file at `toolPath` is listed in place of the archive
// copy the map holds for `key`: not when it is shorter than the copy (the
// archive keeps the longer version) or cannot be read.
bool toolFileWins(const Refs& refs, const QString& key, const QByteArray& toolPath)
{
    const auto archived = refs.constFind(key);
    if (archived == refs.cend())
        return true;
    struct stat tool;
    struct stat copy;
    if (::stat(QFile::encodeName(archived->path).constData(), &copy) != 0)
        return true;
    if (::lstat(toolPath.constData(), &tool) != 0 || !S_ISREG(tool.st_mode))
        return false;
    return tool.st_size >= copy.st_size && ::access(toolPath.constData(), R_OK) == 0;
}

// Adds `ref` under `key`; a tool's file only when it wins over the copy.
void add(Refs& refs, const QString& key, FileRef ref)
{
    if (ref.inOrigin && !toolFileWins(refs, key, QFile::encodeName(ref.path)))
        return;
    refs.insert(key, std::move(ref));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Claude: each file "*.jsonl" directly inside a sub-folder whose name starts
// with "-" (the tool's project folders; the archive keeps "codex" and
// "chatgpt" beside them).
void addClaude(Refs& refs, const QString& root, bool inOrigin)
{
    if (inOrigin && !Paths::usableToolRoot(root))
        return;
    const auto projects = DirWalk::list(native(root));
    if (!projects)
        return;
    for (const DirWalk::Entry& project : *projects) {
        if (project.kind != DirWalk::Kind::folder || project.link || !Scanner::isClaudeProjectName(project.name))
            continue;
        const auto files = DirWalk::list(native(root) + '/' + project.name);
        if (!files)
            continue;
        const QString projectDir = QFile::decodeName(project.name);
        for (const DirWalk::Entry& file : *files) {
            if (file.kind != DirWalk::Kind::file || file.link || !Scanner::isClaudeLogName(file.name))
                continue;
            const QString name = QFile::decodeName(file.name);
            FileRef ref;
            ref.source = Source::claude;
            ref.relPath = projectDir + u'/' + name;
            ref.path = root + u'/' + ref.relPath;
            ref.projectDir = projectDir;
            ref.inOrigin = inOrigin;
            const QString key = QLatin1String("claude:") + ref.relPath;
            add(refs, key, std::move(ref));
        }
    }
}

// Codex: each log at the tool's own place, "YYYY/MM/DD/rollout-*.jsonl".
void addCodex(Refs& refs, const QString& root, bool inOrigin)
{
    if (inOrigin && !Paths::usableToolRoot(root))
        return;
    DirWalk::walkFiles(native(root), [&](const QByteArray& rel, DirWalk::Kind kind) {
        if (kind != DirWalk::Kind::file || !Scanner::isCodexLogPath(rel))
            return;
        FileRef ref;
        ref.source = Source::codex;
        ref.relPath = QFile::decodeName(rel);
        ref.path = root + u'/' + ref.relPath;
        ref.inOrigin = inOrigin;
        const QString key = QLatin1String("codex:") + ref.relPath;
        add(refs, key, std::move(ref));
    });
}

// ChatGPT: the imported conversations, "*.json" directly in the folder.
void addChatGPT(Refs& refs, const QString& root)
{
    const auto files = DirWalk::list(native(root));
    if (!files)
        return;
    for (const DirWalk::Entry& file : *files) {
        if (file.kind != DirWalk::Kind::file || file.link || !Scanner::isChatGPTName(file.name))
            continue;
        FileRef ref;
        ref.source = Source::chatgpt;
        ref.relPath = QFile::decodeName(file.name);
        ref.path = root + u'/' + ref.relPath;
        ref.inOrigin = false;
        refs.insert(QLatin1String("chatgpt:") + ref.relPath, std::move(ref));
    }
}

} // namespace

bool Scanner::isClaudeProjectName(QByteArrayView folderName)
{
    return folderName.startsWith('-');
}

// A file whose name gives no usable session id (".jsonl", "..jsonl",
// "...jsonl") is left out: its id would later name a folder. Decoding never
// turns other bytes into "" or dots, so the test on the bytes is the test on
// the id.
bool Scanner::isClaudeLogName(QByteArrayView fileName)
{
    if (!fileName.endsWith(".jsonl"))
        return false;
    const QByteArrayView id = fileName.chopped(6);
    return !id.isEmpty() && id != "." && id != "..";
}

bool Scanner::isCodexLogPath(QByteArrayView relPath)
{
    // "YYYY/MM/DD/" is 11 bytes; then "rollout-", a name, ".jsonl".
    constexpr char shape[] = "dddd/dd/dd/";
    if (relPath.size() < 11 + 8 + 6 || !relPath.endsWith(".jsonl"))
        return false;
    for (qsizetype i = 0; i < 11; ++i) {
        const char c = relPath[i];
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != '/')
            return false;
    }
    const QByteArrayView name = relPath.sliced(11);
    return name.startsWith("rollout-") && !name.contains('/');
}

bool Scanner::isChatGPTName(QByteArrayView fileName)
{
    return fileName.endsWith(".json");
}

QList<FileRef> Scanner::allFiles()
{
    Refs refs;
    const QString archive = Paths::archive();
    addClaude(refs, archive, false);
    addClaude(refs, Paths::claudeDir() + QLatin1String("/projects"), true);
    addCodex(refs, archive + QLatin1String("/codex/sessions"), false);
    addCodex(refs, Paths::codexDir() + QLatin1String("/sessions"), true);
    addChatGPT(refs, archive + QLatin1String("/chatgpt"));
    return refs.values();
}
