// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Rescan.h"

#include <sys/stat.h>

#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"
#include "workspace/Git.h"

namespace {

struct Attributes
{
    qint64 size = 0;
    QDateTime modified;
};

const QDateTime& distantPast()
{
    static const QDateTime d(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return d;
}

// The attributes the backup pass read of a listed file; a file whose
// attributes could not be read has size 0 and the distant past.
Attributes attributes(const Backup::Listed& file)
{
    if (!file.modified)
        return {0, distantPast()};
    return {file.size, *file.modified};
}

// Whether the file has an archive copy: the archive's own files are one;
// a tool's file has one when the pass found or made it.
bool archivedCopyExists(const Backup::Listed& file)
{
    return !file.file.inOrigin || file.file.source == Source::chatgpt || file.archived;
}

} // namespace

bool Rescan::unchanged(const SessionInfo& cached, qint64 size, const QDateTime& modified)
{
    if (cached.size != size)
        return false;
    const qint64 diff = cached.mtime.msecsTo(modified);
    return (diff < 0 ? -diff : diff) < 1000;
}

QString Rescan::versionFolder(const QString& cwd, const QStringList& autoVersionFolders)
{
    if (cwd.isEmpty() || !QDir::isAbsolutePath(cwd))
        return {};
    const QString canonical = QFileInfo(cwd).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QString base = Paths::home() + QLatin1String("/quorvantel");
    QString baseCanonical = QFileInfo(base).canonicalFilePath();
    if (baseCanonical.isEmpty())
        baseCanonical = QDir::cleanPath(base);
    if (QString(canonical + QLatin1Char('/')).startsWith(QString(baseCanonical + QLatin1Char('/'))))
        return canonical;
    if (autoVersionFolders.contains(cwd))
        return canonical;
    return {};
}

QString Rescan::versionMessage(int count, const SessionInfo& record)
{
    QString prompt = record.prompts.isEmpty() ? QString() : record.prompts.last();
    prompt.replace(QLatin1String("\r\n"), QLatin1String(" "));
    prompt.replace(QLatin1Char('\n'), QLatin1Char(' '));
    prompt.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return tr_("Iteración %1: %2").arg(count).arg(Text::graphemePrefix(prompt, 70));
}

QByteArray Rescan::fileStamp(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(quint64(st.st_ino));
}

Rescan::Output Rescan::run(const Input& input, const Progress& progress)
{
    // The backup pass lists the files as it goes, with the attributes its
    // change test read: the unchanged-file test below needs no stat. A
    // tool's file that changes after that stat is seen by the next rescan,
    // as it would be after a stat of our own.
    const Backup::Listing listing = Backup::runAndList();
    const QList<Backup::Listed>& files = listing.files;
    Scanner::loadCodexTitles();
    const QHash<QString, QString> titles = Scanner::codexTitles();
    const qsizetype n = files.size();

    // Which files the cache still stands for.
    std::vector<const SessionInfo*> hits(size_t(n), nullptr);
    QList<FileRef> misses;
    QList<qsizetype> missIndex;
    for (qsizetype i = 0; i < n; ++i) {
        const Attributes a = attributes(files[i]);
        const auto hit = input.cache.constFind(files[i].file.path);
        if (hit != input.cache.cend() && unchanged(*hit, a.size, a.modified)) {
            hits[size_t(i)] = &*hit;
        } else {
            misses << files[i].file;
            missIndex << i;
        }
    }
    // Then the changed files, read in parallel; each announces itself first.
    QList<std::optional<SessionInfo>> read;
    if (!misses.isEmpty()) {
        read = Scanner::readAll(misses, 0, [&](qsizetype k) {
            if (progress)
                progress(missIndex[k] + 1, n);
        });
    }

    // The record's fields that follow the listing rather than the file's
    // content: whether it is archived, where it lies, and a Codex title.
    const auto archivedNow = [](const SessionInfo& r, const Backup::Listed& file, bool archivedBefore) {
        // The system never deletes an archive copy: a record that was
        // archived stays archived.
        return (archivedBefore && r.inOrigin == file.file.inOrigin) || archivedCopyExists(file);
    };
    const auto titleOf = [&](const SessionInfo& r) -> const QString* {
        if (r.source != Source::codex)
            return nullptr;
        const auto title = titles.constFind(r.id);
        return title == titles.cend() ? nullptr : &*title;
    };
    const auto finish = [&](SessionInfo& r, const Backup::Listed& file, bool archivedBefore) {
        r.archived = archivedNow(r, file, archivedBefore);
        r.inOrigin = file.file.inOrigin;
        if (const QString* title = titleOf(r))
            r.aiTitle = *title;
    };
    // The result starts as a shared copy of the cache, so a rescan in which
    // nothing changed copies no record.
    Output out;
    out.cache = input.cache;
    bool changed = false;
    qsizetype listed = 0; // paths of `files` that have an entry
    for (qsizetype i = 0; i < n; ++i) {
        const SessionInfo* hit = hits[size_t(i)];
        if (!hit)
            continue;
        ++listed;
        const QString* title = titleOf(*hit);
        if (archivedNow(*hit, files[i], hit->archived) == hit->archived && files[i].file.inOrigin == hit->inOrigin
            && (!title || *title == hit->aiTitle))
            continue;
        SessionInfo r = *hit;
        finish(r, files[i], hit->archived);
        out.cache.insert(files[i].file.path, std::move(r));
        changed = true;
    }
    QList<QString> grown; // paths whose record was read again
    for (qsizetype k = 0; k < misses.size(); ++k) {
        const FileRef& ref = misses[k];
        changed = true;
        if (!read[k]) {
            out.cache.remove(ref.path); // unreadable: it leaves the list until it can be read
            continue;
        }
        SessionInfo r = std::move(*read[k]);
        r.source = ref.source;
        r.relPath = ref.relPath;
        finish(r, files[missIndex[k]], false);
        out.cache.insert(ref.path, std::move(r));
        grown << ref.path;
        ++listed;
    }
    // Entries of files that are gone (or listed twice): keep only what the
    // listing holds.
    if (out.cache.size() != listed) {
        QSet<QString> paths;
        paths.reserve(n);
        for (const Backup::Listed& file : files)
            paths.insert(file.file.path);
        for (auto it = out.cache.begin(); it != out.cache.end();) {
            if (paths.contains(it.key())) {
                ++it;
            } else {
                it = out.cache.erase(it);
                changed = true;
            }
        }
    }

    out.changed = changed;

    // Automatic versions for the conversations that grew or are new; a hit
    // keeps its cached end, so only records read again can qualify.
    for (const QString& path : std::as_const(grown)) {
        const SessionInfo r = out.cache.value(path);
        if (r.source == Source::chatgpt)
            continue;
        const auto before = input.cache.constFind(path);
        const std::optional<QDateTime> oldEnd = before == input.cache.cend() ? std::nullopt : before->end;
        if (oldEnd == r.end)
            continue;
        const QString folder = versionFolder(r.cwd, input.autoVersionFolders);
        if (folder.isEmpty())
            continue;
        (void)Git::snapshot(folder, versionMessage(Git::iterationCount(folder), r));
    }

    out.tools = ToolCheck::check(false);

    // The cache file: an unchanged rescan whose file nobody touched since it
    // was last read or written writes nothing (and does not even encode);
    // otherwise bytes equal to the file on disk are not written again.
    const QString path = Paths::cacheFile();
    if (!changed && !input.cacheFileStamp.isEmpty() && fileStamp(path) == input.cacheFileStamp) {
        out.cacheFileStamp = input.cacheFileStamp;
        return out;
    }
    const QByteArray bytes = ScanCache::encode(out.cache);
    QFile current(path);
    if (current.size() == bytes.size() && current.open(QIODevice::ReadOnly) && current.readAll() == bytes) {
        current.close();
        out.cacheFileStamp = fileStamp(path);
        return out;
    }
    current.close();
    out.cacheWritten = FileIO::saveAtomically(path, bytes).ok();
    out.cacheFileStamp = out.cacheWritten ? fileStamp(path) : QByteArray();
    return out;
}
