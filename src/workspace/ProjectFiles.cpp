// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/ProjectFiles.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Parallel.h"
#include "base/UniqueFd.h"
#include "workspace/FileOps.h"
#include "workspace/Trash.h"

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString folderOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

QString nameOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

// Moves an item within one file system, refusing to replace anything that
// stands at the destination, even if it appeared a moment ago.
bool moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse by itself: check, then rename.
    if (FileOps::exists(to))
        return false;
    return ::rename(src.constData(), dst.constData()) == 0;
}

// Copies a regular file to `to`, where nothing may stand yet, with its
// permissions. The copy is readable only by its owner until its last byte
// is written. A link standing in for the file by now is not followed.
bool copyFile(const fs::path& from, const fs::path& to)
{
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st
    {
    };
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.fd < 0)
        return false;
    const bool written = FileIO::copyData(in.fd, out.fd) == 0 && ::fchmod(out.fd, st.st_mode & 07777) == 0;
    const int fd = std::exchange(out.fd, -1);
    return ::close(fd) == 0 && written;
}

// The kind of an entry as the folder listing tells it, which costs no stat
// but where the file system does not report it.
fs::file_type kindOf(const fs::directory_entry& entry, std::error_code& ec)
{
    if (entry.is_symlink(ec))
        return fs::file_type::symlink;
    return ec ? fs::file_type::none : entry.status(ec).type();
}

// Threads copying a folder's files, counting the caller. Beyond a few, more
// files at once only queue (spinning) on the folders' locks and on the
// memory's bandwidth, and take the cores from the window.
constexpr int copyThreads = 4;

// Copies an item (a folder with everything below it) to a free destination.
// Links are copied as links, never followed, so nothing from outside the
// project is pulled in and a link pointing up the tree cannot loop. A copy
// that fails half-way is removed again.
// The folders are made and the links copied in one walk; the files, most
// of the work, are then copied on a few threads at once. Making a file
// holds its folder's lock, so the threads take the folders in turn, one
// file of each, instead of queueing on one folder's lock after another.
bool copyTree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    const fs::file_status top = fs::symlink_status(from, ec);
    if (ec)
        return false;
    if (fs::is_symlink(top)) {
        fs::copy_symlink(from, to, ec);
        return !ec;
    }
    if (fs::is_regular_file(top))
        return copyFile(from, to);
    if (!fs::is_directory(top) || !fs::create_directory(to, from, ec) || ec)
        return false;
    // The files to copy, relative to `from`, by folder.
    std::vector<std::vector<fs::path>> byFolder;
    std::unordered_map<fs::path::string_type, size_t> folderIndex;
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(from);
        const fs::file_type kind = kindOf(*it, ec);
        if (ec)
            return false;
        if (kind == fs::file_type::symlink) {
            fs::copy_symlink(it->path(), to / rel, ec);
        } else if (kind == fs::file_type::directory) {
            if (!fs::create_directory(to / rel, it->path(), ec) && !ec)
                return false; // something stands there already
        } else if (kind == fs::file_type::regular) {
            const auto [at, added] = folderIndex.try_emplace(rel.parent_path().native(), byFolder.size());
            if (added)
                byFolder.emplace_back();
            byFolder[at->second].push_back(std::move(rel));
        } else {
            return false; // a pipe, socket or device is not copied
        }
        if (ec)
            return false;
    }
    if (ec)
        return false;
    // One file of every folder that has one left, round after round.
    std::vector<const fs::path*> files;
    std::vector<size_t> left(byFolder.size());
    std::iota(left.begin(), left.end(), size_t(0));
    for (size_t round = 0; !left.empty(); ++round) {
        size_t kept = 0;
        for (const size_t folder : left) {
            files.push_back(&byFolder[folder][round]);
            if (round + 1 < byFolder[folder].size())
                left[kept++] = folder;
        }
        left.resize(kept);
    }
    std::atomic<bool> failed{false};
    Parallel::forEach(
        qsizetype(files.size()),
        [&](qsizetype i) {
            const fs::path& rel = *files[size_t(i)];
            if (!failed && !copyFile(from / rel, to / rel))
                failed = true;
        },
        copyThreads);
    return !failed;
}

bool copyAll(const QString& from, const QString& to)
{
    if (FileOps::exists(to))
        return false;
    if (copyTree(fsPath(from), fsPath(to)))
        return true;
    std::error_code ignored;
    fs::remove_all(fsPath(to), ignored);
    return false;
}

// Makes a folder and what is missing above it; an existing folder is fine,
// a file standing in the way is not.
bool makeFolders(const QString& path)
{
    std::error_code ec;
    fs::create_directories(fsPath(path), ec);
    return fs::is_directory(fsPath(path), ec);
}

// Creates an empty file where nothing stands; never opens an existing one
// or follows a link at the last step.
bool makeEmptyFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool ProjectFiles::hasUnsavedEdits() const
{
    return text != original;
}

QList<FileNode> ProjectFiles::listTree(const QString& root)
{
    int budget = FileNode::defaultBudget;
    return FileNode::load(root, 0, budget);
}

void ProjectFiles::reloadTree()
{
    tree = listTree(root);
}

bool ProjectFiles::createItem(const QString& name, const QString& folder, bool isFolder)
{
    const std::optional<QString> target = FileOps::target(name, folder, root);
    if (!target) {
        message = tr_("Nombre no válido");
        return false;
    }
    if (isFolder) {
        if (!makeFolders(*target)) {
            message = tr_("No se pudo crear el archivo");
            return false;
        }
        message = tr_("Carpeta creada");
    } else {
        if (!makeFolders(folderOf(*target))) {
            message = tr_("No se pudo crear el archivo");
            return false;
        }
        if (!FileOps::exists(*target)) {
            if (!makeEmptyFile(*target)) {
                message = tr_("No se pudo crear el archivo");
                return false;
            }
            message = tr_("Archivo creado");
        }
    }
    reloadTree();
    if (hooks.reloadVersions)
        hooks.reloadVersions();
    if (!isFolder) {
        if (hooks.open)
            hooks.open(*target);
        else
            selectedFile = *target;
    }
    return true;
}

void ProjectFiles::confirmPrompt()
{
    const std::optional<Prompt> open = prompt;
    prompt.reset();
    if (!open)
        return;
    const QString typed = FileOps::trimBlanks(promptText);
    switch (open->kind) {
    case Prompt::Kind::NewFile:
        createItem(typed, open->url, false);
        return;
    case Prompt::Kind::NewFolder:
        createItem(typed, open->url, true);
        return;
    case Prompt::Kind::Rename:
        break;
    }

    const QString item = open->url;
    if (typed.isEmpty() || typed.contains(QLatin1Char('/')) || typed.contains(QChar(0)) || typed == nameOf(item))
        return;
    const QString destination = joined(folderOf(item), typed);
    // Also catches "." and "..", which always exist.
    if (FileOps::exists(destination)) {
        message = tr_("Ya existe uno con ese nombre");
        return;
    }
    if (hasUnsavedEdits() && hooks.save)
        hooks.save();
    if (!moveNoReplace(item, destination)) {
        message = tr_("No se pudo renombrar");
        return;
    }
    remap(item, destination);
    message = tr_("Renombrado");
    reloadTree();
    if (hooks.reloadVersions)
        hooks.reloadVersions();
}

void ProjectFiles::paste(const QString& folder)
{
    if (!clipboardItem)
        return;
    const FileClip clip = *clipboardItem;
    if (folder == clip.url || folder.startsWith(clip.url + QLatin1Char('/'))) {
        message = tr_("No se puede pegar una carpeta dentro de sí misma");
        return;
    }
    if (clip.cut && QDir::cleanPath(folderOf(clip.url)) == QDir::cleanPath(folder)) {
        clipboardItem.reset();
        return;
    }
    const QString destination = FileOps::uniqueURL(joined(folder, nameOf(clip.url)));
    // The item must land inside the project, also when a folder on the way
    // is a link to somewhere else.
    const bool inside = FileOps::staysInside(destination, root);

    if (clip.cut) {
        if (hasUnsavedEdits() && hooks.save)
            hooks.save();
        if (inside && moveNoReplace(clip.url, destination)) {
            remap(clip.url, destination);
            clipboardItem.reset();
            message = tr_("Movido");
        } else {
            message = tr_("No se pudo pegar");
        }
    } else if (inside && hooks.copyInBackground) {
        // A large folder takes long to copy: the copy goes away from the
        // window, and its outcome is applied when it ends.
        message = tr_("Copiando…");
        hooks.copyInBackground(clip.url, destination, [this](bool copied, const QList<FileNode>& listed) {
            message = copied ? tr_("Copiado") : tr_("No se pudo pegar");
            tree = listed;
            if (hooks.reloadVersions)
                hooks.reloadVersions();
        });
        return;
    } else {
        if (inside && copyItem(clip.url, destination))
            message = tr_("Copiado");
        else
            message = tr_("No se pudo pegar");
    }
    reloadTree();
    if (hooks.reloadVersions)
        hooks.reloadVersions();
}

void ProjectFiles::trash(const QString& item)
{
    const QStringList tabs = openTabs;
    const QString below = item + QLatin1Char('/');
    for (const QString& tab : tabs) {
        if (tab != item && !tab.startsWith(below))
            continue;
        if (hooks.closeTab) {
            hooks.closeTab(tab, false);
        } else {
            openTabs.removeAll(tab);
            if (selectedFile == tab)
                selectedFile.reset();
        }
    }
    const bool moved = hooks.moveToTrash ? hooks.moveToTrash(item) : Trash::move(item);
    message = moved ? tr_("Movido a la papelera") : tr_("No se pudo eliminar");
    reloadTree();
    if (hooks.reloadVersions)
        hooks.reloadVersions();
}

void ProjectFiles::putOnClipboard(const QString& item)
{
    if (hooks.putFileOnClipboard)
        hooks.putFileOnClipboard(item);
}

void ProjectFiles::addToChat(const QString& item, bool isDir)
{
    QString reference = QLatin1Char('@') + FileOps::relative(item, root);
    if (isDir)
        reference += QLatin1Char('/');
    if (hooks.insertInChat && hooks.insertInChat(root, reference + QLatin1Char(' '))) {
        message = tr_("Agregado al chat");
        return;
    }
    // The note tells the user to paste, so it stands only when the
    // clipboard really holds the reference.
    if (hooks.putTextOnClipboard && hooks.putTextOnClipboard(reference))
        message = tr_("Copiado: pégalo en el chat");
    else
        message = tr_("No se pudo copiar la referencia");
}

bool ProjectFiles::copyItem(const QString& from, const QString& to)
{
    return copyAll(from, to);
}

void ProjectFiles::remap(const QString& from, const QString& to)
{
    const QString below = from + QLatin1Char('/');
    auto mapped = [&](const QString& path) -> QString {
        if (path == from)
            return to;
        if (path.startsWith(below))
            return to + path.mid(from.size());
        return path;
    };
    for (QString& tab : openTabs)
        tab = mapped(tab);
    if (selectedFile)
        selectedFile = mapped(*selectedFile);
    QHash<QString, QString> overrides;
    for (auto it = languageOverride.cbegin(); it != languageOverride.cend(); ++it)
        overrides.insert(mapped(it.key()), it.value());
    languageOverride = overrides;
}
